// The room's panes beside the shell page (src/windows/panes.cpp).
import { call } from './call';

export type PaneAction = 'go' | 'reload' | 'back' | 'forward';

export const showPanes = (panes: readonly object[]) => call('show_panes', { panes });
export const paneNav = (key: string, action: PaneAction, url?: string) => call('pane_nav', url === undefined ? { key, action } : { key, action, url });
