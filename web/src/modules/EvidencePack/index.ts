// The evidence pack of a course: the student's page, and the pack view with its assessment form.
import { loadWords } from '../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('proof');

export { EvidencePack, type EvidencePackProps } from './EvidencePack';
export { EvidencePackView, canSaveMark, LEVELS, type EvidencePackViewProps, type Level } from './PackView';
export { packPicture } from '../../frame/packImages';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    EvidencePackView: typeof import('./PackView').EvidencePackView;
  }
}
