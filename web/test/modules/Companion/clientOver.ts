// The companion's typed core over one recording function: every call reaches `ask` as the command's name and the
// arguments the client sends, so a test keeps its table of answers by command.
import type { CompanionCore } from '../../../src/modules/Companion/companion';
import type { HelpStoreCore } from '../../../src/modules/Companion/aimap';

export type Ask = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

export function clientOver(ask: Ask): CompanionCore & HelpStoreCore {
  return {
    qoviMoments: () => ask('qovi_moments'),
    qoviPages: () => ask('qovi_pages'),
    qoviItems: (kind) => ask('qovi_items', { kind }),
    qoviItemSave: (kind, key, item) => ask('qovi_item_save', { kind, key, json: JSON.stringify(item) }),
    qoviItemForget: (kind, key) => ask('qovi_item_forget', { kind, key }),
    qoviSave: (week, page) => ask('qovi_save', { week, json: JSON.stringify(page) }),
    qoviForgetWeek: (week) => ask('qovi_forget_week', { week }),
    qoviForgetAll: () => ask('qovi_forget_all'),
    studioState: () => ask('studio_state'),
    exportFile: (file) => ask('export_file', { ...file }),
    exportShow: (dir) => ask('export_show', { dir }),
    labSaveFile: (filename, data) => ask('lab_save_file', { filename, data }),
    labEmailDraft: (draft) => ask('lab_email_draft', { ...draft }),
    aihelpRead: () => ask('aihelp_read'),
    aihelpTerm: (end) => ask('aihelp_term', end === null ? {} : { end }),
    aihelpMapSave: (key, map) => ask('aihelp_map_save', { key, json: JSON.stringify(map) }),
    aihelpForgetSeen: () => ask('aihelp_forget_seen'),
    api: (path) => ask('gateway', { path }),
  };
}
