// The live crit room: its rules, the caption segmenter and caption sending, following a crit's state, the call, the
// studio bar's crit line, and the room itself (its screen loads when a crit is first opened).
import { lazy } from 'react';
export * from './rules';
export { Segmenter, wav, rms, captionLang, RATE, FRAME } from './segmenter';
export { CaptionSender, UploadError, mergeCaptions, KEEP_LINES, type CaptionLine } from './captions';
export { CritSession, type SessionDeps, type SessionView } from './session';
export { CallMachine, deviceError, webViewCarriesCalls, type CallState, type CallDeps, type CallView } from './call';
export { CaptionReader } from './captionReader';
export { critLine, useCritLine, withCritLine, type CritLine, type DockCrit } from './critDock';
export { readCritItem } from './open';
export type { CritItem } from './CritRoomScreen';

export const CritRoomHost = lazy(() => import('./host').then((m) => ({ default: m.CritRoomHost })));
/** The crit room as an own window shows it, loaded with the room's screen. */
export const loadCritWindow = () => import('./window').then((m) => m.CritWindow);
