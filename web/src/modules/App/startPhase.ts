// The studio's start as the frame sees it: begun by the page's entry before the frame is first drawn, so that the
// first drawing is Home rather than a starting line and then Home, or by the frame itself.

export interface Phase {
  ready: boolean;
  error?: string;
}

const failed = (err: unknown): Phase => ({ ready: false, error: err instanceof Error ? err.message : String(err) });
const phaseOf = (start: () => Promise<unknown>): Promise<Phase> => start().then(() => ({ ready: true }), failed);

// The start begun before the first drawing, and what it ended in once it has, until the frame takes them; and the
// outcome the frame's first drawing was drawn with (null: the starting line).
let preparing: Promise<Phase> | null = null;
let outcome: Phase | null = null;
let drawn: Phase | null = null;

/**
 * Begins the start ahead of the frame. Resolves when it has ended, or after `waitMs`, so that a slow start lets the
 * frame draw its starting line meanwhile; never rejects (a failed start is the frame's to show).
 */
export function beginStart(start: () => Promise<unknown>, waitMs: number): Promise<void> {
  // Its outcome is kept only while the frame has not taken the start over.
  const begun: Promise<Phase> = phaseOf(start).then((p) => {
    if (preparing === begun) outcome = p;
    return p;
  });
  preparing = begun;
  outcome = null;
  drawn = null;
  return Promise.race([begun.then(() => undefined), new Promise<void>((r) => setTimeout(r, waitMs))]);
}

/** The outcome of a start begun ahead of the frame, once it has ended: the frame's first drawing. */
export function startOutcome(): Phase | null {
  drawn = outcome;
  return outcome;
}

/**
 * The frame takes the start over, once: the outcome it was first drawn with (`early`), or else the start under way,
 * begun now when none was. A start that ended after the first drawing (drawn with the starting line) and before this
 * comes as `pending` too, or the frame would keep its starting line.
 */
export function takeStart(start: () => Promise<unknown>): { early: Phase | null; pending: Promise<Phase> | null } {
  const early = drawn;
  const ended = outcome;
  const pending = early ? null : ended ? Promise.resolve(ended) : (preparing ?? phaseOf(start));
  preparing = null;
  outcome = null;
  drawn = null;
  return { early, pending };
}
