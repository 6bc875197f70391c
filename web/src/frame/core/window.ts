// The calling page's own window and the system opener.
import { call } from './call';

/** Hands an outside address (http, https, mailto, tel) to the system's opener. */
export const openUrl = (url: string) => call('open_url', { url });
/** Closes the page's window, asking the page first as its close button does. */
export const windowClose = () => call('window_close');
/** Says that the page has taken the close request and decides itself. */
export const windowClosePending = () => call('window_close_pending');
export const windowDestroy = () => call('window_destroy');
