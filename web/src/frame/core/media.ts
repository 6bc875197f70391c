// What the desktop's media controls show (src/system/media_state.cpp).
import { call } from './call';

export const mediaState = (now: unknown) => call('media_state', { now });
