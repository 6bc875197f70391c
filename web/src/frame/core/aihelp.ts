// What the AI help has seen and kept: facts, drafts, the term and the map (src/stores/ai_help.cpp).
import { call } from './call';

export interface DraftKeep {
  id: string;
  stage: string;
  course: string;
  sketch: number[];
  words: number;
}

export const aihelpRead = () => call<unknown>('aihelp_read');
export const aihelpTerm = (end: number | null) => call('aihelp_term', end === null ? {} : { end });
export const aihelpForgetSeen = () => call('aihelp_forget_seen');
export const aihelpRecord = (fact: unknown) => call('aihelp_record', { json: JSON.stringify(fact) });
export const aihelpDraftKeep = (draft: DraftKeep) => call('aihelp_draft_keep', { ...draft });
export const aihelpDraftSketch = (id: string) => call<unknown>('aihelp_draft_sketch', { id });
export const aihelpDraftSaved = (id: string, changed: string) => call('aihelp_draft_saved', { id, changed });
export const aihelpMapSave = (key: string, map: unknown) => call('aihelp_map_save', { key, json: JSON.stringify(map) });
