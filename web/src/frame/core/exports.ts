// Files written into the named folders under Documents › Kelm Studio (src/coursework/exports.cpp).
import { call } from './call';

export interface ExportFile {
  dir: string;
  name: string;
  data: string;
  base64: boolean;
  keep?: boolean;
}

/** Answers the path written. */
export const exportFile = (file: ExportFile) => call<string>('export_file', { ...file });
export const exportShow = (dir: string) => call('export_show', { dir });
