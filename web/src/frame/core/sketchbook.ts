// Sheets pushed to the person's sketchbook on the course server (src/coursework/sketchbook_push.cpp).
import { call } from './call';

export const sketchbookStatus = () => call<unknown>('sketchbook_status');
export const sketchbookNow = () => call('sketchbook_now');
export const sketchbookFlush = (room: string) => call('sketchbook_flush', { room });
export const sketchbookPending = () => call<unknown>('sketchbook_pending');
export const sketchbookPush = (room: string, picture: string | null) => call<unknown>('sketchbook_push', { room, picture });
