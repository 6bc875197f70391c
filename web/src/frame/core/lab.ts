// Job files for a lab and the e-mail draft that carries one (src/coursework/lab_files.cpp).
import { call } from './call';

export const labSaveFile = (filename: string, data: string) => call<string>('lab_save_file', { filename, data });
export const labEmailDraft = (d: { to: string; subject: string; body: string; filename: string; mime: string; data: string }) =>
  call<string>('lab_email_draft', { ...d });
