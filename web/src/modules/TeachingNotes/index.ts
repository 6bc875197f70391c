// The teacher's teaching notes page, and the loader the Today page and the data export use.
export { TeachingNotesPage } from './TeachingNotes';
export { loadNotes, notesText, readAnswer, type NotesAnswer } from '../../frame/teachingNotes';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    TeachingNotesPage: typeof import('./TeachingNotes').TeachingNotesPage;
  }
}
