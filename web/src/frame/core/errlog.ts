// The error log of one environment (src/core/errlog/commands.cpp).
import { call } from './call';

export interface ErrlogEntry {
  env: string;
  kind: string;
  msg: string;
  stack: string;
  at: string;
}

export const errlogWrite = (entry: ErrlogEntry) => call('errlog_write', { ...entry });
export const errlogRead = (env: string) => call<unknown>('errlog_read', { env });
export const errlogClear = (env: string) => call('errlog_clear', { env });
