// The companion's pages: weeks, items by kind and the moments they came from (src/stores/companion_pages.cpp).
import { call } from './call';

export const qoviPages = () => call<unknown>('qovi_pages');
export const qoviSave = (week: string, page: unknown) => call('qovi_save', { week, json: JSON.stringify(page) });
export const qoviForgetWeek = (week: string) => call('qovi_forget_week', { week });
export const qoviForgetAll = () => call('qovi_forget_all');
export const qoviItems = (kind: string) => call<unknown>('qovi_items', { kind });
export const qoviItemSave = (kind: string, key: string, item: unknown) => call('qovi_item_save', { kind, key, json: JSON.stringify(item) });
export const qoviItemForget = (kind: string, key: string) => call('qovi_item_forget', { kind, key });
export const qoviMoments = () => call<Record<string, unknown>>('qovi_moments');
