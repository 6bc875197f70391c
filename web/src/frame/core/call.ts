// The one road from the page's typed client to the core. Every command of frame/core goes through call() with the
// command's name written out as a quoted literal: the core's contract test reads the names from these files and
// holds them against the core's command table.
import { invoke, type Args } from '../../platform';

export function call<T = void>(name: string, args: Args = {}): Promise<T> {
  return invoke<T>(name, args);
}
