// The teacher's teaching notes page, and the loader the Today page and the data export use.
export { TeachingNotesPage } from './TeachingNotes';
export { loadNotes, notesText, readAnswer, type NotesAnswer } from './notes';
