// Windows of their own for panels (src/windows/panel_windows.cpp).
import { call } from './call';

export const panelWindowOpen = (key: string, title: string, target: unknown) => call('panel_window_open', { key, title, target });
export const panelWindowFocus = (key: string) => call('panel_window_focus', { key });
export const panelWindowClose = (key: string) => call('panel_window_close', { key });
/** The own-app page has written what it held. */
export const ownFlushed = () => call('own_flushed');
