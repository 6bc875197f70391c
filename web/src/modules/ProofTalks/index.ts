// Proof-of-making talks: booking, the call and its signalling, the examiners' pages, and the teacher's course setup,
// personal briefs, check-ins, statements and the process signature.
import { loadWords } from '../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('proof');

export { ProofCallPanel } from './CallPanel';
export { DefencesScreen } from './Defences';
export { ProofTermPanels, ProofTermScreen, TalkBooking, StudentCheckins, Statements, ProcessSignature } from './Student';
export { TeacherProof } from './Teacher';
export { loadPool, readPool, usePool, joinCall, type Pool } from './api';
export { checkinLines, readSetup, studentBounds, type CheckinSummary } from './rules';
export { CallMachine, makesOffer, sessionWord } from './signal';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    ProofTalksModule: typeof import('./index');
    ProofTermPanels: typeof import('./Student').ProofTermPanels;
    TeacherProof: typeof import('./Teacher').TeacherProof;
  }
}
