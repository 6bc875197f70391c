// Signing out here, or everywhere (src/signin/sign_out.cpp).
import { call } from './call';

export const signOut = () => call('sign_out');
export const signOutEverywhere = (removeWork: boolean) => call('sign_out_everywhere', { removeWork });
