// The planner's runs: reads the choices and what was sent, posts at most three notices through the core, remembers
// where each leads, and opens that place when the person clicks one.
import { isMac, listen } from '../../../platform';
import { DEFAULT_CHOICES, nextSent, planNotices, type Choices, type DateItem, type InboxItem, type Target } from './plan';
import { buttonLabel, noticeWords } from './words';
import { notifyCheck, notifyShow } from '../../../frame/core/notifications';

const CHOICES_KEY = 'kelm-notify';
const SENT_KEY = 'kelm-notify-sent';
export const RUN_EVERY = 30_000;
export const INBOX_EVERY = 180_000;

export function readChoices(): Choices {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(CHOICES_KEY) ?? 'null');
    if (!v || typeof v !== 'object' || Array.isArray(v)) return { ...DEFAULT_CHOICES };
    const r = v as Record<string, unknown>;
    const flag = (k: keyof Choices) => (typeof r[k] === 'boolean' ? (r[k] as boolean) : DEFAULT_CHOICES[k]);
    return { live: flag('live'), due: flag('due'), inbox: flag('inbox') };
  } catch {
    return { ...DEFAULT_CHOICES };
  }
}

export function storeChoices(c: Choices): void {
  try {
    localStorage.setItem(CHOICES_KEY, JSON.stringify(c));
  } catch {
    // storage that cannot be written is ignored
  }
  window.dispatchEvent(new Event('kelm-notify-prefs'));
}

function readSent(): string[] {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(SENT_KEY) ?? '[]');
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

function writeSent(list: string[]): void {
  try {
    localStorage.setItem(SENT_KEY, JSON.stringify(list));
  } catch {
    // storage that cannot be written is ignored
  }
}

export interface PlannerInputs {
  signedIn: boolean;
  dates: DateItem[];
  inbox: InboxItem[] | null;
}

export interface Planner {
  /** New inputs from the shell page; a run follows. */
  update(inputs: PlannerInputs): void;
  run(): Promise<number>;
  stop(): void;
}

export function startPlanner(open: (t: Target) => void, first: PlannerInputs, opts: { mac?: boolean } = {}): Planner {
  const mac = opts.mac ?? isMac;
  let inputs = first;
  let choices = readChoices();
  let inboxSince = Date.now();
  let asked = false;
  const targets = new Map<string, Target>();

  // One run at a time: a run reads what was sent, posts, then writes it, so two at once would post the same notice
  // twice. A run asked for while one is under way follows it.
  let queue: Promise<number> = Promise.resolve(0);
  const run = (): Promise<number> => {
    queue = queue.then(runOnce, runOnce);
    return queue;
  };

  const runOnce = async (): Promise<number> => {
    if (!inputs.signedIn || !(choices.live || choices.due || choices.inbox)) return 0;
    const now = Date.now();
    const sent = readSent();
    const planned = planNotices({ choices, dates: inputs.dates, inbox: inputs.inbox, sent, inboxSince, now });
    if (!planned.length) return 0;
    if (mac && !asked) {
      asked = true;
      await notifyCheck().catch(() => { /* without notices the planner still shows its own */ });
    }
    const shown = [];
    for (const n of planned) {
      const { title, body } = noticeWords(n, now);
      try {
        await notifyShow({ id: n.id, title, body, buttons: n.buttons.map((b) => ({ action: b, label: buttonLabel(b) })) });
        targets.set(n.id, n.target);
        shown.push(n);
      } catch {
        // planned again on the next run while it still qualifies
      }
    }
    if (shown.length) writeSent(nextSent(sent, shown));
    return shown.length;
  };

  const onPrefs = () => {
    const was = choices.inbox;
    choices = readChoices();
    if (choices.inbox && !was) inboxSince = Date.now();
    void run();
  };
  window.addEventListener('kelm-notify-prefs', onPrefs);
  const timer = setInterval(() => void run(), RUN_EVERY);
  const inboxTimer = setInterval(() => {
    if (inputs.signedIn && readChoices().inbox && document.visibilityState === 'hidden') window.dispatchEvent(new Event('kelm-inbox'));
  }, INBOX_EVERY);
  let unlisten: (() => void) | null = null;
  let stopped = false;
  void listen('notice-action', (e) => {
    const id = (e.payload as { id?: unknown } | null)?.id;
    open((typeof id === 'string' && targets.get(id)) || { to: 'wire' });
  }).then((off) => (stopped ? off() : (unlisten = off)));
  void run();

  return {
    update(next) {
      inputs = next;
      void run();
    },
    run,
    stop() {
      stopped = true;
      clearInterval(timer);
      clearInterval(inboxTimer);
      window.removeEventListener('kelm-notify-prefs', onPrefs);
      unlisten?.();
    },
  };
}
