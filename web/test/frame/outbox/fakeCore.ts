// A narrow fake of the core's outbox commands and gateway, enough for the sender: items by id, claims, the
// signed-in person and scripted server answers.
export interface GatewayCall {
  path: string;
  method: string;
  body: unknown;
  key?: string;
}

export class FakeCore {
  waiting = new Map<string, string>();
  sending = new Map<string, string>();
  signedIn: string | null = 'sam';
  gatewayCalls: GatewayCall[] = [];
  log: string[] = [];
  /** The server: answers a call, or throws the gateway's failure text. */
  server: (call: GatewayCall) => unknown = () => ({ ok: true });
  failDone = false;

  invoke = async (name: string, args: Record<string, unknown>): Promise<unknown> => {
    this.log.push(name);
    const id = args.id as string;
    switch (name) {
      case 'outbox_list':
        return [
          ...[...this.waiting.values()].map((t) => ({ ...JSON.parse(t), state: 'waiting' })),
          ...[...this.sending.values()].map((t) => ({ ...JSON.parse(t), state: 'sending' })),
        ].sort((a, b) => (a.at ?? 0) - (b.at ?? 0));
      case 'outbox_put':
        if (this.waiting.has(id) || this.sending.has(id)) throw 'already in the outbox';
        this.waiting.set(id, args.json as string);
        return null;
      case 'outbox_take':
        return this.waiting.delete(id);
      case 'outbox_claim': {
        if (args.user !== this.signedIn || this.sending.has(id) || !this.waiting.has(id)) return null;
        const text = this.waiting.get(id)!;
        this.waiting.delete(id);
        this.sending.set(id, text);
        return text;
      }
      case 'outbox_release':
        if (!this.sending.has(id)) throw 'not being sent';
        this.waiting.set(id, args.json as string);
        this.sending.delete(id);
        return null;
      case 'outbox_done':
        if (this.failDone) throw 'disk full';
        this.sending.delete(id);
        return null;
      case 'gateway': {
        const call: GatewayCall = { path: args.path as string, method: args.method as string, body: args.body };
        if ('key' in args) call.key = args.key as string;
        this.gatewayCalls.push(call);
        return this.server(call);
      }
    }
    throw `no command ${name}`;
  };

  /** The typed client's outbox over the same fake. */
  client = {
    outboxList: (user: string) => this.invoke('outbox_list', { user }),
    outboxClaim: (user: string, id: string) => this.invoke('outbox_claim', { user, id }),
    outboxDone: (user: string, id: string) => this.invoke('outbox_done', { user, id }),
    outboxRelease: (user: string, id: string, item: unknown) => this.invoke('outbox_release', { user, id, json: JSON.stringify(item) }),
    outboxPut: (user: string, id: string, item: unknown) => this.invoke('outbox_put', { user, id, json: JSON.stringify(item) }),
    outboxTake: (user: string, id: string) => this.invoke('outbox_take', { user, id }),
  };

  /** The page's `api()` post over the same fake. */
  post = (path: string, body: unknown, key?: string) => this.invoke('gateway', key === undefined ? { path, method: 'POST', body } : { path, method: 'POST', body, key });

  item(id: string): Record<string, unknown> | undefined {
    const t = this.waiting.get(id) ?? this.sending.get(id);
    return t === undefined ? undefined : JSON.parse(t);
  }
}
