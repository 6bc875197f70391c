// The live crit room: its rules, the caption segmenter and caption sending.
export * from './rules';
export { Segmenter, wav, rms, captionLang, RATE, FRAME } from './segmenter';
export { CaptionSender, UploadError, mergeCaptions, KEEP_LINES, type CaptionLine } from './captions';
