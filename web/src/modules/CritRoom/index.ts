// The live crit room: its rules, the caption segmenter and caption sending, the room's screen and its host.
export * from './rules';
export { Segmenter, wav, rms, captionLang, RATE, FRAME } from './segmenter';
export { CaptionSender, UploadError, mergeCaptions, KEEP_LINES, type CaptionLine } from './captions';
export { CritSession, type SessionDeps, type SessionView } from './session';
export { CallMachine, deviceError, webViewCarriesCalls, type CallState, type CallDeps, type CallView } from './call';
export { CaptionReader } from './captionReader';
export { CritRoomScreen, statusLine, type CritItem } from './CritRoomScreen';
export { CritRoomHost, readCritItem } from './host';
