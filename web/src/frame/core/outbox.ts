// Sends waiting to go to the course server, one file each (src/stores/outbox.cpp).
import { call } from './call';

export const outboxPut = (user: string, id: string, item: unknown) => call('outbox_put', { user, id, json: JSON.stringify(item) });
export const outboxTake = (user: string, id: string) => call<unknown>('outbox_take', { user, id });
export const outboxList = (user: string) => call<unknown>('outbox_list', { user });
export const outboxRelease = (user: string, id: string, item: unknown) => call('outbox_release', { user, id, json: JSON.stringify(item) });
export const outboxDone = (user: string, id: string) => call('outbox_done', { user, id });
export const outboxClaim = (user: string, id: string) => call<unknown>('outbox_claim', { user, id });
export const outboxWaitingAll = () => call<unknown>('outbox_waiting_all');
export const outboxUser = () => call<unknown>('outbox_user');
