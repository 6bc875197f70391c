// Undo and redo over whole snapshots of the drawing; the oldest step goes once sixty are kept.
export const UNDO_DEPTH = 60;

export class History<T> {
  private past: T[] = [];
  private future: T[] = [];

  constructor(private readonly depth: number = UNDO_DEPTH) {}

  /** Keeps the state before an edit; a new edit forgets what could be redone. */
  record(before: T): void {
    this.past.push(before);
    if (this.past.length > this.depth) this.past.shift();
    this.future = [];
  }

  /** The state to go back to, keeping `now` for redo; null when there is nothing to undo. */
  undo(now: T): T | null {
    const back = this.past.pop();
    if (back === undefined) return null;
    this.future.push(now);
    return back;
  }

  redo(now: T): T | null {
    const next = this.future.pop();
    if (next === undefined) return null;
    this.past.push(now);
    return next;
  }

  get canUndo(): boolean {
    return this.past.length > 0;
  }

  get canRedo(): boolean {
    return this.future.length > 0;
  }

  get steps(): number {
    return this.past.length;
  }

  clear(): void {
    this.past = [];
    this.future = [];
  }
}
