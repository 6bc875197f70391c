// The one road from the page's typed client to the core. Every command of frame/core goes through `call('name',
// ...)` with its name written out: the core's contract test reads the names from here and holds them against the
// core's command table.
import { invoke, type Args } from '../../platform';

export function call<T = void>(name: string, args: Args = {}): Promise<T> {
  return invoke<T>(name, args);
}
