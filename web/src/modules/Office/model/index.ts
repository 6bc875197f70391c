// The Office (units): its records, server calls, board rules, permissions and words, for the Office screens.
export * from './model';
export { checkTermFile, TERM_FILE_LIMIT, type TermFileCheck } from './termFile';
export { $, officeCall, withUndo, seg, idempotencyKey, loadOffice, loadMine, loadCatalogue, unitMembers } from './client';
export { officeSource, SOURCE_KEY, type OfficeSource } from './source';
export * from './board';
export * from './publish';
export { CAPABILITIES, CAPS_TABLE, GATE_ROLES, baseGate, gate, whoOf, serverAllows, type Who, type GateResult, type Refusal } from './gate';
export { officeWords, publishWindowWords, shortName, addressOf, dateText, dateRange, momentText, decimalText, FOCUS, type Words } from './words';
export { readCommand, nameMentions, type CommandAnswer, type Mention } from './command';
export { parseMoment, arr, obj, str, num, type Json } from './values';

/** Sample-only operations; the sample server loads only when asked for. */
export const sampleOffice = () => import('../sample/sample').then((m) => ({ lookAs: m.lookAs, lookingAs: m.lookingAs, inviteSample: m.inviteSample }));
export { unitPlaces, unitOfficeRoles, type PlaceFacts } from './places';

// What this module offers other screens, loaded for them by the App.
declare module '../../../frame/parts' {
  interface Parts {
    OfficeModelModule: typeof import('./index');
  }
}
