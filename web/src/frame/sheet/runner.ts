// The page drives the sketchbook: on a timer it asks the core for the due sheets, draws each one as a picture and
// pushes it, one sheet at a time. Only the shell page runs it.
/** The core's sketchbook and sheets, as the client reaches them. */
export interface RunnerCore {
  sketchbookPending(): Promise<unknown>;
  easelLoad(user: string, room: string): Promise<unknown>;
  sketchbookPush(room: string, picture: string | null): Promise<unknown>;
}

export interface RunnerDeps {
  core: RunnerCore;
  render(sceneText: string): Promise<string | null>;
}

export const FIRST_PASS_MS = 15_000;
export const PASS_EVERY_MS = 60_000;

interface Due {
  user: string;
  room: string;
}

function dueSheets(v: unknown): Due[] {
  const list = Array.isArray(v) ? v : v && typeof v === 'object' && Array.isArray((v as { sheets?: unknown }).sheets) ? (v as { sheets: unknown[] }).sheets : [];
  return list.filter((d): d is Due => !!d && typeof d === 'object' && typeof (d as Due).user === 'string' && typeof (d as Due).room === 'string');
}

export function createRunner(deps: RunnerDeps) {
  let busy = false;
  let signedIn = false;
  let sketchOn = false;
  let first: ReturnType<typeof setTimeout> | undefined;
  let every: ReturnType<typeof setInterval> | undefined;

  async function pass(): Promise<void> {
    if (busy) return;
    busy = true;
    try {
      let due: Due[];
      try {
        due = dueSheets(await deps.core.sketchbookPending());
      } catch {
        return;
      }
      for (const sheet of due) {
        try {
          const text = await deps.core.easelLoad(sheet.user, sheet.room);
          if (typeof text !== 'string') continue;
          let picture: string | null = null;
          try {
            const url = await deps.render(text);
            picture = url ? url.slice(url.indexOf(',') + 1) : null;
          } catch {
            picture = null;
          }
          await deps.core.sketchbookPush(sheet.room, picture);
        } catch {
          // the outcome reaches the screens through the core's "sketchbook" event
        }
      }
    } finally {
      busy = false;
    }
  }

  function disarm(): void {
    clearTimeout(first);
    clearInterval(every);
    first = every = undefined;
  }

  function arm(): void {
    disarm();
    if (!signedIn || !sketchOn) return;
    first = setTimeout(() => void pass(), FIRST_PASS_MS);
    every = setInterval(() => void pass(), PASS_EVERY_MS);
  }

  return {
    pass,
    busy: () => busy,
    /** The person's sign-in or the Sketchbook flag changed (or the page started). */
    set(next: { signedIn: boolean; sketchOn: boolean }): void {
      if (next.signedIn === signedIn && next.sketchOn === sketchOn) return;
      signedIn = next.signedIn;
      sketchOn = next.sketchOn;
      arm();
    },
    /** The page is online again. */
    online(flag: boolean): void {
      if (flag && signedIn && sketchOn) void pass();
    },
    stop: disarm,
  };
}

export type Runner = ReturnType<typeof createRunner>;
