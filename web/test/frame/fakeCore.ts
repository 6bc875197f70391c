// A narrow fake of the core under the platform adapter: answers commands from a function, records the calls and
// delivers events to the page's listeners.
import type { Bridge, EventHandler } from '../../src/platform';

export type Answer = (cmd: string, args: Record<string, unknown>) => unknown;

export function makeFakeCore(answer: Answer = () => null) {
  const calls: [string, Record<string, unknown>][] = [];
  const handlers = new Map<string, Set<EventHandler>>();
  const current = { answer };
  const core = {
    calls,
    /** Replaces how the core answers from now on. */
    setAnswer: (next: Answer) => {
      current.answer = next;
    },
    bridge: {
      invoke: async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
        calls.push([cmd, args]);
        return current.answer(cmd, args);
      },
      listen: async (event, handler) => {
        const set = handlers.get(event) ?? new Set<EventHandler>();
        handlers.set(event, set);
        set.add(handler);
        return () => set.delete(handler);
      },
      channel: () => ({ id: 1, onmessage: () => {}, toJSON: () => '__CHANNEL__:1' }),
    } satisfies Bridge,
    emit(event: string, payload: unknown): void {
      for (const h of [...(handlers.get(event) ?? [])]) h({ event, id: 0, payload });
    },
    listening: (event: string) => handlers.get(event)?.size ?? 0,
    named: (cmd: string) => calls.filter(([c]) => c === cmd).map(([, a]) => a),
  };
  return core;
}
