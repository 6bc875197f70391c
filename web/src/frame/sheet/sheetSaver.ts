// When an open sheet is written: 800 ms after the last change, at once when the page is about to close, and when
// the screen closes or turns to another sheet. A sheet that failed to open is never written over.
export interface SheetSaverDeps {
  /** The scene as it is now, stamped and serialised for the store. */
  snapshot(): string;
  save(json: string): Promise<unknown>;
  /** Asks the sketchbook to take the sheet soon. */
  flush(): void;
  /** A save that failed or was refused: the message key and the error text. */
  failed(key: 'easel.errKeep' | 'easel.errNotKept', e: string): void;
  /** Clear the changed mark when a save starts (vector mode), so only a later edit writes again. */
  clearOnSave?: boolean;
}

export const SAVE_AFTER_MS = 800;

export class SheetSaver {
  private seen: number | null = null;
  private changed = false;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private openFailed = false;
  private closed = false;

  constructor(private readonly deps: SheetSaverDeps) {}

  /** The sheet could not be opened: from now on nothing is saved over it. */
  openFailedOnce(): void {
    this.openFailed = true;
  }

  /** The canvas reports a change; the first report after opening only notes where the scene stands. */
  report(version: number): void {
    if (this.closed) return;
    if (this.seen === null) {
      this.seen = version;
      return;
    }
    if (version === this.seen) return;
    this.seen = version;
    this.changed = true;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      void this.saveNow();
    }, SAVE_AFTER_MS);
  }

  get isChanged(): boolean {
    return this.changed;
  }

  /** Writes the sheet when it has changed since it opened (unless `clearOnSave`, the mark stays: every later trigger writes again). */
  saveNow(): Promise<void> {
    clearTimeout(this.timer);
    this.timer = undefined;
    if (!this.changed) return Promise.resolve();
    if (this.openFailed) {
      this.deps.failed('easel.errNotKept', '');
      return Promise.resolve();
    }
    let json: string;
    if (this.deps.clearOnSave) this.changed = false;
    try {
      json = this.deps.snapshot();
    } catch (e) {
      this.deps.failed('easel.errKeep', String(e));
      return Promise.resolve();
    }
    return this.deps.save(json).then(
      () => undefined,
      (e: unknown) => this.deps.failed('easel.errKeep', e instanceof Error ? e.message : String(e)),
    );
  }

  /**
   * The canvas went (another mode is shown): what it held has been written, and nothing more is written until a
   * new canvas reports a change.
   */
  rest(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.changed = false;
    this.seen = null;
  }

  /** The screen closes or turns to another sheet: save what is pending, then ask for an early push. */
  close(): Promise<void> {
    if (this.closed) return Promise.resolve();
    this.closed = true;
    const saved = this.saveNow();
    this.deps.flush();
    return saved;
  }
}
