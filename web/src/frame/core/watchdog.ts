// The page's answer to the core's watchdog (src/core/watchdog.cpp).
import { call } from './call';

export interface Pong {
  n: number;
  drawn: boolean;
  text: boolean;
  visible: boolean;
  [more: string]: unknown;
}

export const watchdogPong = (pong: Pong) => call('watchdog_pong', { ...pong });
