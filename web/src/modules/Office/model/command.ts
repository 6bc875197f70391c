// Typed commands of the board ("move DE 611 to week 7"), answered from the board model without any AI.
import { freeIn, isPlaced, isStudio, isVisible, lengthOf, rangesOf, teacherLoad, type BoardData, type Model } from './board';
import type { Offering, Op } from './model';

export interface Mention {
  name: string;
  at: number;
  typed: string;
  alts: string[];
}

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Full names first; a first name outside them names its only holder, or the first holder with the others as choices. */
export function nameMentions(text: string, names: string[]): Mention[] {
  const low = text.toLowerCase();
  const out: Mention[] = [];
  const spans: [number, number][] = [];
  for (const name of names) {
    if (!name.includes(' ')) continue;
    const n = name.toLowerCase();
    for (let i = low.indexOf(n); i >= 0; i = low.indexOf(n, i + 1)) {
      out.push({ name, at: i, typed: name, alts: [] });
      spans.push([i, i + n.length]);
    }
  }
  const firsts = new Map<string, string[]>();
  for (const name of names) {
    const f = name.split(/\s+/)[0]!.toLowerCase();
    firsts.set(f, [...(firsts.get(f) ?? []), name]);
  }
  for (const [first, people] of firsts) {
    const re = new RegExp(`\\b${escape(first)}(?:'s)?\\b`, 'g');
    for (let m = re.exec(low); m; m = re.exec(low)) {
      const at = m.index;
      if (spans.some(([a, b]) => at >= a && at < b)) continue;
      const whole = people.find((p) => p.toLowerCase() === first);
      out.push({ name: whole ?? people[0]!, at, typed: first, alts: whole || people.length === 1 ? [] : people });
    }
  }
  return out.sort((a, b) => a.at - b.at);
}

export type CommandAnswer =
  | { kind: 'which'; typed: string; alts: string[]; asks: string[] }
  | { kind: 'notStudio'; code: string; weekly: boolean }
  | { kind: 'pickWeek'; off: string }
  | { kind: 'pastEnd'; off: string; wk: number }
  | { kind: 'propose'; op: Op }
  | { kind: 'swapWhom' }
  | { kind: 'swapNone' }
  | { kind: 'freePerson'; name: string; wk: number | null; busy: boolean; weeks: number[] }
  | { kind: 'freeWhich' }
  | { kind: 'free'; wk: number; part: '' | 'afternoons' | 'mornings'; people: string[] }
  | { kind: 'load'; name: string }
  | { kind: 'loadsRefused'; name: string }
  | { kind: 'teaches'; name: string }
  | { kind: 'clashes'; wk: number | null; list: Model['clashes'] }
  | { kind: 'findWeek'; off: string }
  | { kind: 'open'; off: string }
  | { kind: 'week'; wk: number; offs: Offering[] }
  | { kind: 'unknown' };

const WEEK = /\b(?:to\s+)?(?:week|wk|w)\s*(\d{1,2})\b/;
const CODE = /\b(dep|de)\s?(\d{3,4})\b/;

export function readCommand(text: string, data: BoardData, model: Model, loadsAllowed: boolean): CommandAnswer {
  const t = text.toLowerCase().trim();
  const wm = WEEK.exec(t);
  const wk = wm ? Number(wm[1]) : null;
  const cm = CODE.exec(t);
  const code = cm ? `${cm[1] === 'dep' ? 'DEP' : 'DE'} ${cm[2]}` : null;
  const ofCode = code ? model.offs.filter((o) => isVisible(o) && o.code.toLowerCase() === code.toLowerCase()) : [];
  const mentions = nameMentions(t, data.names);
  const has = (...words: string[]) => words.some((w) => new RegExp(`\\b${w}\\b`).test(t));

  const unsure = mentions.find((m) => m.alts.length > 1);
  if (unsure) {
    const re = new RegExp(`\\b${escape(unsure.typed)}\\b`);
    return { kind: 'which', typed: unsure.typed, alts: unsure.alts, asks: unsure.alts.map((n) => t.replace(re, n.toLowerCase())) };
  }
  if (code && has('move', 'shift', 'push', 'reschedule', 'put')) {
    const studio = ofCode.filter(isStudio);
    if (!studio.length) return { kind: 'notStudio', code, weekly: ofCode.some((o) => o.block === 'weekly_recurring') };
    const o = studio[0]!;
    if (wk === null) return { kind: 'pickWeek', off: o.id };
    const len = lengthOf(o);
    if (wk < 1 || wk + len - 1 > data.last) return { kind: 'pastEnd', off: o.id, wk };
    return { kind: 'propose', op: { t: 'move', off: o.id, w: wk, we: wk + len - 1 } };
  }
  if (has('swap')) {
    if (mentions.length < 2) return { kind: 'swapWhom' };
    const [a, b] = [mentions[0]!.name, mentions[1]!.name];
    const teaches = (name: string) =>
      model.offs.filter(
        (o) =>
          isVisible(o) && isPlaced(o) && isStudio(o) && rangesOf(o).length === 1 && !o.modules?.length && o.fac.includes(name) && (wk === null || (o.w! <= wk && wk <= o.we!)),
      );
    const ra = teaches(a);
    const rb = teaches(b);
    if (!ra.length || !rb.length) return { kind: 'swapNone' };
    return { kind: 'propose', op: { t: 'swapx', ra: ra[0]!.id, rb: rb[0]!.id, a, b, codes: [ra[0]!.code, rb[0]!.code], week: wk } };
  }
  if (has('free', 'available')) {
    if (mentions.length && !t.startsWith('who')) {
      const name = mentions[0]!.name;
      const weeks = teacherLoad(name, model).weeks;
      return { kind: 'freePerson', name, wk, busy: wk !== null && weeks.includes(wk), weeks };
    }
    if (wk === null) return { kind: 'freeWhich' };
    const part = t.includes('afternoon') ? 'afternoons' : t.includes('morning') ? 'mornings' : '';
    return { kind: 'free', wk, part, people: freeIn(data, model, wk, part) };
  }
  if (mentions.length && (has('load', 'teach', 'schedule', 'show') || t.split(/\s+/).length <= 3)) {
    const name = mentions[0]!.name;
    if (loadsAllowed) return { kind: 'load', name };
    if (has('load', 'credit', 'credits', 'hours')) return { kind: 'loadsRefused', name };
    return { kind: 'teaches', name };
  }
  if (has('clash', 'clashes', 'conflict', 'conflicts', 'double')) {
    return { kind: 'clashes', wk, list: wk === null ? model.clashes : model.clashes.filter((c) => c.ws.includes(wk)) };
  }
  if (code && t.includes('find a week') && ofCode.length) return { kind: 'findWeek', off: ofCode[0]!.id };
  if (code && ofCode.length) return { kind: 'open', off: ofCode[0]!.id };
  if (wk !== null && wk >= 1 && wk <= data.last) {
    return { kind: 'week', wk, offs: model.offs.filter((o) => isVisible(o) && isStudio(o) && rangesOf(o).some(([a, b]) => a <= wk && wk <= b)) };
  }
  return { kind: 'unknown' };
}
