// The evidence pack of a course: the student's page, and the pack view with its assessment form.
export { EvidencePack, type EvidencePackProps } from './EvidencePack';
export { EvidencePackView, canSaveMark, LEVELS, type EvidencePackViewProps, type Level } from './PackView';
export * from './rules';
export { packPicture } from './images';
