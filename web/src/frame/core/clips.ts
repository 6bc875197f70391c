// Pictures of a pane or of the shell page put on the clipboard (src/signin/clips.cpp).
import { call } from './call';

export const clipPane = (key: string) => call<unknown>('clip_pane', { key });
export const clipShell = () => call<unknown>('clip_shell');
