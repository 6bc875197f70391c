// Sealed views: outside pages shown with no way back into the studio (src/windows/sealed_views.cpp).
import { call } from './call';

export const sealedOpen = (id: string, url: string) => call('sealed_open', { id, url });
export const sealedNav = (id: string, action: 'back' | 'reload') => call('sealed_nav', { id, action });
export const sealedClose = (id: string) => call('sealed_close', { id });
