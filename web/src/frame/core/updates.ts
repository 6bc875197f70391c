// The studio's own updates (src/system/updates_install.cpp).
import { call } from './call';

export const updateFreshness = <T>() => call<T>('update_freshness');
export const checkUpdate = <T>() => call<T | null>('check_update');
export const installUpdate = () => call('install_update');
