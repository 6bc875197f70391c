// The course server's gateway and View as (src/signin/api_client.cpp). Only frame/apiCore.ts calls the gateway:
// every page reaches the server through `api()`, which adds the step-up and reads failures into ApiError.
import { call } from './call';

export interface GatewayArgs {
  path: string;
  method?: 'GET' | 'PUT' | 'POST' | 'DELETE';
  body?: unknown;
  key?: string;
}

/** A failure answers its record (kind, status, code, message, retryAfter), never a text to be parsed. */
export const gateway = <T>(args: GatewayArgs) => call<T>('gateway', { ...args, typed: true });
export const setViewAs = (role: string | null) => call('set_view_as', { role });
