// The page's outbox sender and what the sign-out confirmation needs of the outbox.
import { api, isOnline, noteNetworkError, onOnlineChange } from '../apiCore';
import * as outboxCore from '../core/outbox';
import { translate } from '../../i18n/lang';
import { onPersonReset } from '../kit3';
import { createOutboxSender, platformOutboxId } from './sender';

export { hasOutboxRoute, forumSplit, apiPath, type OutboxItem } from './routes';
export { createOutboxSender, type OutboxCore, type OutboxSender, type SenderDeps } from './sender';

const sender = createOutboxSender({
  core: outboxCore,
  post: (path, body, key) => api(path, key === undefined ? { method: 'POST', body } : { method: 'POST', body, key }),
  now: () => Date.now(),
  uuid: platformOutboxId,
  emit: ({ name, detail }) => window.dispatchEvent(detail === undefined ? new Event(name) : new CustomEvent(name, { detail })),
  failed: (error) => outboxHooks.failed(error),
});

/** A send that failed on the network tells the online watch, which starts its probe. */
export const outboxHooks = {
  failed: (error: unknown): void => {
    noteNetworkError(error);
  },
};

export const {
  newOutboxItem,
  newOutboxId,
  putInOutbox,
  takeFromOutbox,
  outboxItems,
  watchOutbox,
  onOutboxSent,
  onOutboxStopped,
  setOutboxUser,
  setOutboxOnline,
  outboxUser,
} = sender;

// The sender waits while the page is offline and sends at once when it comes back.
setOutboxOnline(isOnline());
onOnlineChange(() => setOutboxOnline(isOnline()));

// Nothing one person queued may be sent for the next one.
onPersonReset(() => setOutboxUser(null));

/**
 * Serves the person the core's claim check accepts: the core's own signed-in user, asked of the outbox itself. A
 * name from anywhere else (the server's /v1/me spelling) could leave every item waiting for ever without a word.
 * Nobody signed in clears the person; a sign-in the core cannot check just now (offline with an old token) keeps
 * whoever is served and is asked again when the page comes back online.
 */
export async function followSignedInUser(ask: () => Promise<unknown> = outboxCore.outboxUser): Promise<string | null> {
  let answer: unknown;
  try {
    answer = await ask();
  } catch {
    retryWhenOnline = true;
    return outboxUser();
  }
  retryWhenOnline = false;
  const user = typeof answer === 'string' && answer ? answer : null;
  setOutboxUser(user);
  return user;
}

let retryWhenOnline = false;
onOnlineChange(() => {
  if (retryWhenOnline && isOnline()) followSignedInUser().catch(() => { /* the next change of the online state or the next sign-in tries again */ });
});
onPersonReset(() => {
  retryWhenOnline = false;
});

/** What the sign-out confirmation says about the outbox, or null when the count cannot be had. */
export async function outboxWaitingText(count: () => Promise<unknown> = outboxCore.outboxWaitingAll): Promise<string | null> {
  try {
    const n = Number(await count());
    if (!Number.isFinite(n)) return null;
    if (n <= 0) return translate('a13.outbox0');
    if (n === 1) return translate('a13.outbox1');
    return translate('a13.outboxN', { n });
  } catch {
    return null;
  }
}
