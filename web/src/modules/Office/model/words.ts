// The Office's words: every record of the board turned into the unit's own wording through the catalogue.
import { currentLocale, translate, translateCount } from '../../../i18n/lang';
import type { BoardData, ChangeLine, Clash, Model } from './board';
import { rangesOf } from './board';
import type { Offering, Op, Pack } from './model';
import { REASONS } from './model';
import type { GateResult } from './gate';
import { HELD_CEILING_MS, UNDO_CEILING_MS } from './publish';
import { parseMoment, str, texts } from './values';

const HONORIFICS = /^(prof|dr|mr|ms|mrs|shri|smt|kum)\.?$/i;

/** A short name for a teacher on a board block. */
export function shortName(name: string): string {
  const parts = name.trim().split(/\s+/);
  let dropped = false;
  while (parts.length > 1 && HONORIFICS.test(parts[0]!)) {
    parts.shift();
    dropped = true;
  }
  if (dropped || /^[A-Za-z]\.$/.test(parts[0] ?? '')) return parts[parts.length - 1]!;
  return parts[0] ?? '';
}

/** The form of address in a notice: the whole name after an honorific, else the first name. */
export function addressOf(name: string): string {
  const first = name.trim().split(/\s+/)[0] ?? '';
  return HONORIFICS.test(first) ? name.trim() : first;
}

const DISC_CODES = ['IxD', 'MVD', 'ID', 'CD', 'AN'];

export function dateText(d: string, weekday = false): string {
  const t = Date.parse(`${d}T00:00:00Z`);
  if (!Number.isFinite(t)) return d;
  return new Intl.DateTimeFormat(currentLocale(), { day: 'numeric', month: 'short', timeZone: 'UTC', ...(weekday ? { weekday: 'short' } : {}) }).format(t);
}

export const dateRange = (a: string, b: string): string => (a === b || !b ? dateText(a) : `${dateText(a)} – ${dateText(b)}`);

export function momentText(v: string): string {
  if (v === 'sample') return translate('tt.sample');
  const t = parseMoment(v);
  if (!Number.isFinite(t)) return v;
  return new Intl.DateTimeFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit', timeZone: 'UTC' }).format(t);
}

export const decimalText = (n: number): string => new Intl.NumberFormat('en-IN', { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(n);

/**
 * The publish confirmation's promise about taking it back, as long as the window really is: seven seconds
 * unless the server holds the notices back (then up to ten minutes).
 */
export function publishWindowWords(held: boolean): string {
  return held
    ? translate('tt.pub.confirmHeld', { minutes: HELD_CEILING_MS / 60_000 })
    : translate('tt.pub.confirmWindow', { seconds: UNDO_CEILING_MS / 1000 });
}

export const FOCUS = [
  { prog: 'All', short: 'All', colour: 6 },
  { prog: 'PhD', short: 'PhD', colour: 2 },
  { prog: 'MDes by Research', short: 'MDes (Res)', colour: 1 },
  { prog: 'MDes', short: 'MDes', colour: 3 },
  { prog: 'BDes', short: 'BDes', colour: 4 },
  { prog: 'BTech', short: 'BTech', colour: 5 },
];

export type Words = ReturnType<typeof officeWords>;

export function officeWords(pack: Pack, data: BoardData | null) {
  const head = pack.head || 'Head';
  const P = (code: string): string => pack.prog[code] ?? code;
  const fill = (key: string, vars: Record<string, unknown> = {}) => translate(key, { head, ...vars });

  function g(batch: string, full = false): string {
    const grp = data?.groupById.get(batch);
    if (!grp) return batch === 'ALL' ? translate('tt.all') : batch;
    let s = full ? grp.id : grp.short || grp.id;
    s = s
      .replace(/^MDes ?\(Res\)/, P('MDes (Res)'))
      .replace(/^MDes(?! \(Res| by)/, P('MDes'))
      .replace(/^BDes/, P('BDes'))
      .replace(/^(Ph\.D\.|PhD)/, P('PhD'));
    if (full) {
      s = s.replace(/\bSem\b/, pack.term);
      const m = new RegExp(`(\\d)\\s?(${DISC_CODES.join('|')})$`).exec(s);
      if (m) s = `${s.slice(0, m.index)}${m[1]} ${m[2]}`;
      const d = new RegExp(`(${DISC_CODES.join('|')})$`).exec(s);
      if (d && pack.disc[d[1]!]) s = `${s} · ${pack.disc[d[1]!]}`;
    }
    return s;
  }

  const wk = (n: number): string => (pack.weekWord === 'W' ? `W${n}` : `${pack.weekWord} ${n}`);
  function wks(a: number | null | undefined, b: number | null | undefined): string {
    if (typeof a !== 'number' || typeof b !== 'number') return translate('tt.notPlaced');
    if (a === b) return wk(a);
    return pack.weekWord === 'W' ? `W${a}–${b}` : translate('tt.weeks', { word: pack.weekWord, a, b });
  }
  const piecesWks = (ranges: [number, number][]): string =>
    ranges.length ? ranges.map(([a, b]) => wks(a, b)).join(translate('tt.and')) : translate('tt.notPlaced');
  const room = (code: string): string => pack.rooms[code] ?? code;
  const list = (xs: string[]): string => xs.join(', ');
  function and(xs: string[]): string {
    if (xs.length <= 1) return xs[0] ?? '';
    if (xs.length === 2) return `${xs[0]}${translate('tt.and')}${xs[1]}`;
    return `${xs.slice(0, -1).join(', ')}${translate('tt.and')}${xs[xs.length - 1]}`;
  }
  const codeOf = (u: { code: string; title: string } | null | undefined) => (u ? u.code || u.title : '');
  const off = (id: string, model?: Model) => model?.byId.get(id) ?? data?.offById.get(id);
  const offLabel = (o: Pick<Offering, 'code' | 'title'>) => `${o.code} ${o.title}`;
  const when = (o: Offering): string =>
    o.block === 'weekly_recurring' && o.slot ? o.slot : rangesOf(o).length ? piecesWks(rangesOf(o)) : translate('tt.notPlaced');
  const clashWeeks = (c: Clash) => wks(c.ws[0], c.ws[c.ws.length - 1]);

  function clash(c: Clash): string {
    const a = codeOf(c.a);
    const b = codeOf(c.b);
    switch (c.kind) {
      case 'oneclass':
        return translate('tt.c.oneclass', { who: and(c.a.fac), a, b, room: room(c.rooms[0] ?? '') });
      case 'away':
        return translate('tt.x.c.away', { weeks: clashWeeks(c), who: c.who ?? '', code: a });
      case 'midsem':
        return translate('tt.x.c.midsem', { week: clashWeeks(c), allow: data?.cx?.midsemAllow?.length ? list(data.cx.midsemAllow) : '—', code: a });
      case 'pool':
        return translate('tt.x.c.pool', { week: wk(c.ws[0]!), n: c.n ?? 0, of: c.of ?? 0 });
      case 'basket':
        return translate('tt.x.c.basket', { group: g(c.groups[0] ?? ''), a, b });
      default: {
        const why: string[] = [];
        if (c.teachers.length) why.push(translateCount('tt.c.teach', c.teachers.length, { who: and(c.teachers) }));
        if (c.rooms.length) why.push(translate('tt.c.room', { rooms: and(c.rooms.map(room)) }));
        if (c.groups.length) why.push(translate(c.kind === 'check' ? 'tt.c.elective' : 'tt.c.group', { groups: and(c.groups.map((x) => g(x))) }));
        return translate('tt.c.both', { a, b, why: why.join('; ') });
      }
    }
  }

  function opLabel(op: Op, model?: Model): string {
    const o = off(str(op.off) || str(op.join), model);
    const code = o ? codeOf(o) : str(op.code) || str(op.off);
    const groups = and(texts(op.groups).map((x) => g(x)));
    switch (op.t) {
      case 'move': {
        const mates = texts(op.mates).length;
        const weeks = wks(op.w as number, op.we as number);
        return mates ? translate('tt.op.moveMates', { code, weeks, n: mates }) : translate('tt.op.move', { code, weeks });
      }
      case 'add':
        if (typeof op.join === 'string') return translate('tt.op.join', { groups, code });
        return Array.isArray(op.pieces) && op.pieces.length
          ? translate('tt.op.addIn', { code: str(op.code), weeks: piecesWks(op.pieces as [number, number][]) })
          : translate('tt.op.addToPlace', { code: str(op.code) });
      case 'drop':
        return Array.isArray(op.groups) ? translate('tt.op.dropFor', { code, groups }) : translate('tt.op.drop', { code });
      case 'teach': {
        const who = texts(op.fac).length ? and(texts(op.fac)) : translate('tt.noTeacher');
        return typeof op.w === 'number' && typeof op.we === 'number'
          ? translate('tt.op.teachWeeks', { code, who, weeks: wks(op.w, op.we) })
          : translate('tt.op.teach', { code, who });
      }
      case 'exch':
        return translate('tt.op.exch', { a: codeOf(off(str(op.a), model)), b: codeOf(off(str(op.b), model)) });
      case 'swapx':
        return translate('tt.op.swapx', { a: str(op.a), b: str(op.b), codes: texts(op.codes).join(', ') });
      case 'swap': {
        const ids = Array.isArray(op.offs) ? texts(op.offs) : [str(op.off)];
        return translate('tt.op.swap', { from: str(op.from), to: str(op.to), codes: ids.map((id) => codeOf(off(id, model))).join(', ') });
      }
      case 'room':
        return translate('tt.op.room', { code, room: room(str(op.venue)) });
      case 'basket':
        return translate(op.together ? 'tt.op.basketTogether' : 'tt.op.basket', { code, basket: str(op.name) || '—', groups });
      default: {
        const codes = [...new Set([str(op.keep), ...texts(op.drop)].map((id) => codeOf(off(id, model))).filter(Boolean))];
        return translate('tt.op.merge', { codes: codes.join(' + ') });
      }
    }
  }

  function opWords(op: Op, model?: Model): string {
    if (op.t !== 'move') return opLabel(op, model);
    const o = off(str(op.off), model);
    const sheet = data?.offById.get(str(op.off));
    const fw = typeof op.fw === 'number' ? op.fw : sheet?.w;
    const fwe = typeof op.fwe === 'number' ? op.fwe : sheet?.we;
    return `${o ? offLabel(o) : str(op.off)}: ${wks(fw, fwe)} → ${wks(op.w as number, op.we as number)}`;
  }

  const reason = (r: string): string => (REASONS[r] ? translate(`tt.r.${r}`) : r);

  function gate(result: GateResult): string {
    if (result === true) return '';
    const vars: Record<string, unknown> = { ...result.vars };
    if (result.vars.lanes) vars.lanes = result.vars.lanes.split('|').map((x) => g(x, true)).join(', ');
    if (result.vars.lane) vars.lane = g(result.vars.lane, true);
    if (result.vars.cap) vars.cap = translate(result.vars.cap).replace(/\bHead\b/g, head);
    if (result.vars.role) vars.role = translate(`tt.rolePl.${result.vars.role}`, { head });
    if (result.why === 'tt.why.turnedOff') vars.at = result.vars.at ? dateText(result.vars.at.slice(0, 10)) : '';
    return fill(result.why, vars);
  }

  function line(l: ChangeLine): string {
    const rooms = Array.isArray(l.rooms) && l.rooms.length ? `, ${(l.rooms as string[]).map(room).join(' + ')}` : '';
    const groups = and(l.groups.map((x) => g(x)));
    switch (l.kind) {
      case 'merged':
        return translate('tt.d.merged', { with: and(l.with as string[]), groups, weeks: wks(l.w as number, l.we as number), rooms });
      case 'moved': {
        const pieces = l.pieces as [number, number][] | undefined;
        const weeks = pieces ? piecesWks(pieces) : wks(l.w as number, l.we as number);
        const was = l.was ? piecesWks(l.was as [number, number][]) : wks(l.fw as number, l.fwe as number);
        const first = data?.weekByN.get(l.w as number);
        const last = data?.weekByN.get(l.we as number);
        return translate('tt.d.moved', { weeks, dates: first && last ? dateRange(first.start, last.end) : '', rooms, was });
      }
      case 'room':
        return translate('tt.d.room', { from: (l.from as string[]).map(room).join(' + '), to: (l.to as string[]).map(room).join(' + ') });
      case 'added':
        return translate('tt.d.added', { groups, weeks: piecesWks(l.pieces as [number, number][]), rooms });
      case 'dropped':
        return translate('tt.d.dropped', { groups });
      case 'batches':
        return translate('tt.d.batches', { to: and((l.to as string[]).map((x) => g(x))), from: and((l.from as string[]).map((x) => g(x))) });
      default:
        return translate('tt.d.teacher', { from: and(l.from as string[]), to: and(l.to as string[]) });
    }
  }

  function note(target: string, lines: ChangeLine[], forGroup: boolean, termName = data?.sheet.term.name ?? ''): string {
    const items = lines
      .map((l) => `• ${l.code} ${l.title} ${line(l)}${l.reason ? ` ${translate('tt.n.reason', { reason: reason(l.reason) })}` : ''}`)
      .join('\n');
    const first = forGroup ? translate('tt.n.students', { batch: g(target, true) }) : addressOf(target);
    return fill(forGroup ? 'tt.n.bodyGroup' : 'tt.n.body', { first, short: pack.short, term: termName, items });
  }

  function roleName(role: string): string {
    if (role === 'head') return head === 'Head' ? translate('tt.role.head') : translate('tt.role.headAs', { head });
    return translate(`tt.role.${role}`);
  }

  return { pack, head, P, g, wk, wks, piecesWks, room, list, and, clash, clashWeeks, offLabel, when, opLabel, opWords, reason, gate, line, note, roleName };
}
