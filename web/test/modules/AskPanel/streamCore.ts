// A fake core whose `ask` carries an answer body as bytes in chunks, splitting it into lines the way the core does
// (inside lines and inside UTF-8 sequences), with lanes that a newer ask or a stop makes stale.
import type { Bridge, Channel } from '../../../src/platform';

type Gateway = (path: string, args: Record<string, unknown>) => unknown;

export interface FakeAsk {
  args: Record<string, unknown>;
  /** Feeds a chunk of the body; complete lines reach the page unless the lane went stale. */
  feed(chunk: Uint8Array): void;
  end(): void;
  fail(text: string): void;
  settled: boolean;
}

export function bodyChunks(lines: unknown[], size: number): Uint8Array[] {
  const bytes = new TextEncoder().encode(lines.map((l) => JSON.stringify(l) + '\n').join(''));
  const out: Uint8Array[] = [];
  for (let i = 0; i < bytes.length; i += size) out.push(bytes.slice(i, i + size));
  return out;
}

/** True when some chunk ends inside a UTF-8 sequence (the next one starts with a continuation byte). */
export function splitsInsideCharacters(chunks: Uint8Array[]): boolean {
  return chunks.slice(1).some((c) => (c[0]! & 0xc0) === 0x80);
}

export function makeStreamCore(gateway: Gateway) {
  const calls: [string, Record<string, unknown>][] = [];
  const lanes = new Map<string, number>();
  const asks: FakeAsk[] = [];
  const bump = (lane: string) => {
    const n = (lanes.get(lane) ?? 0) + 1;
    lanes.set(lane, n);
    return n;
  };
  const laneOf = (v: unknown) => (typeof v === 'string' && /^[a-z]{1,16}$/.test(v) ? v : 'main');

  const bridge: Bridge = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'gateway') return gateway(String(args.path), args);
      if (cmd === 'ask_stop') {
        bump(laneOf(args.lane));
        return null;
      }
      if (cmd === 'ask') {
        const lane = laneOf(args.lane);
        const mine = bump(lane);
        const channel = args.onEvent as Channel<unknown>;
        return new Promise((resolve, reject) => {
          let buffer = new Uint8Array(0);
          const ask: FakeAsk = {
            args,
            settled: false,
            feed(chunk) {
              if (ask.settled) return;
              const joined = new Uint8Array(buffer.length + chunk.length);
              joined.set(buffer);
              joined.set(chunk, buffer.length);
              buffer = joined;
              let nl: number;
              while ((nl = buffer.indexOf(0x0a)) >= 0) {
                const line = new TextDecoder().decode(buffer.slice(0, nl));
                buffer = buffer.slice(nl + 1);
                let value: unknown;
                try {
                  value = JSON.parse(line);
                } catch {
                  continue;
                }
                if (lanes.get(lane) !== mine) return ask.end();
                channel.onmessage(value);
              }
            },
            end() {
              if (ask.settled) return;
              ask.settled = true;
              resolve(null);
            },
            fail(text) {
              if (ask.settled) return;
              ask.settled = true;
              reject(text);
            },
          };
          asks.push(ask);
        });
      }
      return null;
    },
    listen: async () => () => {},
    channel: <T,>() => {
      const ch: Channel<T> = { id: 1, onmessage: () => {}, toJSON: () => '__CHANNEL__:1' };
      return ch;
    },
  };
  return { bridge, calls, asks, named: (cmd: string) => calls.filter(([c]) => c === cmd).map(([, a]) => a) };
}
