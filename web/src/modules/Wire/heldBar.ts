// Feedback and jury notes are written in the studio bar: a hand-in's page offers the bar a destination named after
// its maker, and what is sent there is held on the server until the whole brief's texts go back together.
import { translate } from '../../i18n/lang';
import { confirmDialog } from '../../frame/kit3';
import { newOutboxItem, putInOutbox, takeFromOutbox, type OutboxItem } from '../../frame/outbox';
import { studioBar, type BarDestination, type Receipt, type ScreenContext } from '../../frame/bar';
import { holdText, returnAllHeld, unholdText, type Held, type HeldKind } from '../../frame/wire/thing';

export interface HeldCalls {
  hold: (slug: string, handin: number, kind: HeldKind, body: string) => Promise<unknown>;
  unhold: (slug: string, handin: number, kind: HeldKind) => Promise<unknown>;
  /** Tells the screens that show held texts that one changed. */
  changed: (slug: string, handin: number) => void;
}

export const heldCalls: HeldCalls = {
  hold: holdText,
  unhold: unholdText,
  changed: (slug, handin) => window.dispatchEvent(new CustomEvent('kelm-held', { detail: { slug, handin } })),
};

/** The bar's destination for a hand-in: its maker by name, or the hand-in's number while names are hidden. */
export function heldDestination(kind: HeldKind, handin: number, maker: string): BarDestination {
  const name = maker || translate('teach4.makerHidden', { n: handin });
  const fb = kind === 'feedback';
  return {
    id: fb ? 'feedback' : 'jurynote',
    audience: 'person',
    label: fb ? 'teach4.d.feedback' : 'teach4.d.jurynote',
    sub: fb ? 'teach4.d.feedbackSub' : 'teach4.d.jurynoteSub',
    name,
    placeholder: fb ? 'teach4.fbPh' : 'teach4.jnPh',
    needs: [],
  };
}

/**
 * Holds the words as the hand-in's text of that kind. The receipt says whether an earlier text was replaced; its
 * undo holds the earlier text again, or takes the new one out when there was none.
 */
export async function holdFromBar(slug: string, handin: number, kind: HeldKind, words: string, earlier: Held | null, what: string, calls: HeldCalls = heldCalls): Promise<Receipt> {
  await calls.hold(slug, handin, kind, words);
  calls.changed(slug, handin);
  const fb = kind === 'feedback';
  const before = earlier && earlier.body.trim() !== '' ? earlier.body : null;
  return {
    t: translate(fb ? 'teach4.r.fbKept' : 'teach4.r.jnKept', { what }),
    s: translate(before !== null ? (fb ? 'teach4.r.fbReplaces' : 'teach4.r.jnReplaces') : fb ? 'teach4.r.fbWaits' : 'teach4.r.jnWaits'),
    undo: async () => {
      if (before !== null) await calls.hold(slug, handin, kind, before);
      else await calls.unhold(slug, handin, kind);
      calls.changed(slug, handin);
      return translate(before !== null ? 'teach4.r.asWas' : 'teach4.r.takenOut');
    },
  };
}

/** The hand-in page's bar context: its one destination, chosen when the page opens the bar. */
export function heldContext(slug: string, handin: number, kind: HeldKind, maker: string, earlier: () => Held | null, calls: HeldCalls = heldCalls): ScreenContext {
  const dest = heldDestination(kind, handin, maker);
  return {
    to: [dest, 'me', 'ask'],
    send: { [dest.id]: (words) => holdFromBar(slug, handin, kind, words, earlier(), dest.name ?? '', calls) },
  };
}

export interface ReturnDeps {
  confirm: (question: string) => Promise<boolean>;
  put: (item: OutboxItem) => Promise<void>;
  take: (id: string) => Promise<boolean>;
  receipt: (r: Receipt) => void;
  outbox: () => void;
}

export const returnDeps: ReturnDeps = {
  confirm: (q) => confirmDialog(q),
  put: putInOutbox,
  take: takeFromOutbox,
  receipt: (r) => studioBar.ops.receipt(r),
  outbox: () => studioBar.ops.outbox(),
};

/**
 * Returns all held feedback on a brief (or sends all jury notes) through the outbox and shows the bar's receipt,
 * whose undo takes the item back out while it has not gone. Answers a text for the page when nothing was queued.
 */
export async function returnAllFromPage(course: string, brief: number, briefTitle: string, handins: Record<string, unknown>[], held: Held[], kind: HeldKind, deps: ReturnDeps = returnDeps): Promise<string> {
  let id = '';
  const done = await returnAllHeld(course, brief, handins, held, kind, {
    confirm: deps.confirm,
    queue: async (body) => {
      const item = newOutboxItem('returnall', briefTitle, translate(kind === 'jurynote' ? 'teach4.sendJury' : 'teach4.returnAll'), null, body);
      id = item.id;
      await deps.put(item);
    },
  });
  if (done.done !== 'queued') return done.text;
  deps.receipt({
    t: done.text,
    s: translate('teach4.r.returningSub'),
    undo: async () => translate((await deps.take(id)) ? 'teach4.r.heldBack' : 'sbar.r.tooLate'),
    acts: [{ text: translate('sbar.r.outboxOpen'), run: deps.outbox }],
  });
  return '';
}
