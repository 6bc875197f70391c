// The server list and the environment the studio works in (src/servers/server_list.cpp, src/app/environment_switching.cpp).
import { call } from './call';

/** What the server's descriptor says of it; the Servers page reads it. */
export const serverLook = <View>(address: string) => call<View>('server_look', { address });
export const serverAdd = (id: string) => call<string>('server_add', { id });
export const serverCheck = (id: string) => call<string>('server_check', { id });
export const serverRemove = (id: string) => call('server_remove', { id });
export const setEnvironment = (id: string) => call('set_environment', { id });
