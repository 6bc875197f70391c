// Signing in, the sign-in's state and the tools' signed-in addresses (src/signin/signin.cpp).
import { call } from './call';

export const authState = () => call<boolean>('auth_state');
export const signIn = (how: { silent?: boolean; stepUp?: boolean } = {}) => call('sign_in', { ...how });
export const toolUrl = (toolId: string) => call<string>('tool_url', { toolId });
