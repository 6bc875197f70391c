// The desktop's notices (src/system/notifications.cpp).
import { call } from './call';

export interface Notice {
  id: string;
  title: string;
  body: string;
  buttons: { action: string; label: string }[];
}

/** 'on' or 'unavailable'. */
export const notifyCheck = () => call<string>('notify_check');
export const notifyShow = (n: Notice) => call('notify_show', { ...n });
