// The labs the platform lists (`/v1/labs`), read defensively: each lab's machines and how each takes a request.
export type Channel =
  | { type: 'email'; to: string }
  | { type: 'form'; url: string; fields: Record<string, unknown> | null }
  | { type: 'api' };

export interface Machine {
  id: string;
  name: string;
  accepts: string[];
  materials: string[];
  channel: Channel;
}

export interface Lab {
  id: string;
  name: string;
  place: string;
  note: string;
  room: { name: string; unit: string; slug: string } | null;
  machines: Machine[];
}

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const strs = (v: unknown) => (Array.isArray(v) ? v.map(str).filter(Boolean) : []);

function readChannel(v: unknown): Channel {
  const c = rec(v);
  if (c.type === 'email' && str(c.to)) return { type: 'email', to: str(c.to) };
  if (c.type === 'form' && str(c.url)) return { type: 'form', url: str(c.url), fields: Object.keys(rec(c.fields)).length ? rec(c.fields) : null };
  return { type: 'api' };
}

export function readLabs(answer: unknown): { labs: Lab[]; me: { name: string; email: string } } {
  const a = rec(answer);
  const labs = (Array.isArray(a.labs) ? a.labs : []).map(rec).map((l) => {
    const room = rec(l.room);
    return {
      id: str(l.id),
      name: str(l.name),
      place: str(l.place),
      note: str(l.note),
      room: str(room.slug) ? { name: str(room.name), unit: str(room.unit), slug: str(room.slug) } : null,
      machines: (Array.isArray(l.machines) ? l.machines : []).map(rec).map((m) => ({
        id: str(m.id),
        name: str(m.name),
        accepts: strs(m.accepts),
        materials: strs(m.materials),
        channel: readChannel(m.channel),
      })),
    };
  });
  const me = rec(a.me);
  return { labs: labs.filter((l) => l.id && l.machines.length > 0), me: { name: str(me.name), email: str(me.email) } };
}
