// The application menu the window carries (src/windows/app_menu.cpp).
import { call } from './call';

export const setAppMenu = (model: unknown) => call('set_app_menu', { model });
export const appMenuState = (enabled: Record<string, boolean>) => call('app_menu_state', { enabled });
export const appMenuPopup = (at: Record<string, unknown>) => call('app_menu_popup', at);
