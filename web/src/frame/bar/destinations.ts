// The bar's destinations: the built-in ones, and which of them the current screen and person may write to.
export type Audience = 'self' | 'ai' | 'person' | 'group' | 'team';
export type Need = 'course' | 'room' | 'teaching' | 'learning' | 'beta';

export interface BarDestination {
  id: string;
  audience: Audience;
  label: string;
  sub: string;
  name?: string;
  subText?: string;
  vars?: Record<string, unknown>;
  placeholder?: string;
  private?: boolean;
  ready?: boolean;
  needs?: Need[];
  via?: 'reply' | 'comment';
  thread?: { course: string; thing: number };
  pin?: { owner: string; course: string; id: string; to: 'maker' | 'wall' };
  crit?: { course: string; date: string; for?: number; name?: string };
}

const d = (id: string, audience: Audience, label: string, sub: string, needs: Need[], extra: Partial<BarDestination> = {}): BarDestination => ({
  id,
  audience,
  label,
  sub,
  needs,
  ...extra,
});

export const BUILT_IN: Record<string, BarDestination> = {
  me: d('me', 'self', 'sbar.d.me', 'sbar.d.meSub', ['learning'], { private: true }),
  teachme: d('teachme', 'self', 'sbar.d.me', 'sbar.d.teachmeSub', ['teaching'], { private: true, placeholder: 'sbar.d.teachmePh' }),
  ask: d('ask', 'ai', 'sbar.d.ask', 'sbar.d.askSub', ['course'], { private: true }),
  teacher: d('teacher', 'person', 'sbar.d.teacher', 'sbar.d.teacherSub', ['course', 'learning']),
  class: d('class', 'group', 'sbar.d.class', 'sbar.d.classSub', ['course', 'learning']),
  announce: d('announce', 'group', 'sbar.d.announce', 'sbar.d.announceSub', ['course', 'teaching']),
  forum: d('forum', 'group', 'sbar.d.forum', 'sbar.d.forumSub', ['course']),
  crit: d('crit', 'group', 'sbar.d.crit', 'sbar.d.critSub', ['course', 'room'], { placeholder: 'sbar.d.critPh' }),
  room: d('room', 'group', 'sbar.d.room', 'sbar.d.roomSub', ['course', 'room'], { placeholder: 'sbar.d.roomPh' }),
  coteach: d('coteach', 'person', 'sbar.d.coteach', 'sbar.d.coteachSub', ['course', 'teaching']),
  jury: d('jury', 'person', 'sbar.d.jury', 'sbar.d.jurySub', ['course']),
  plan: d('plan', 'self', 'sbar.d.plan', 'sbar.d.planSub', [], { private: true }),
  qovi: d('qovi', 'ai', 'sbar.d.qovi', 'sbar.d.qoviSub', [], { private: true, placeholder: 'sbar.d.qoviPh' }),
};

export interface Pick {
  place: 'room' | 'page';
  course: string | null;
  hasRoom: boolean;
  signedIn: boolean;
  teaching: boolean;
  beta: boolean;
  /** Whether the person teaches a course. */
  teaches: (slug: string) => boolean;
  /** The course's teachers' names when known (empty while unknown or none). */
  teachers: (slug: string) => string[];
  courseTitle: (slug: string) => string;
  listJoin: (names: string[]) => string;
  hasRoute: (to: string) => boolean;
  canKeepNote: boolean;
  handlers: Record<string, unknown>;
  to?: (string | BarDestination)[];
  toDefault?: string;
  toExplicit?: boolean;
}

function needsHold(dest: BarDestination, p: Pick): boolean {
  return (dest.needs ?? []).every((n) => {
    if (n === 'course') return p.course !== null;
    if (n === 'room') return p.place === 'room' && p.hasRoom;
    if (n === 'teaching') return p.teaching;
    if (n === 'learning') return !p.teaching;
    return p.beta;
  });
}

function allowed(dest: BarDestination, p: Pick): BarDestination | null {
  const course = p.course;
  const has = (h: string) => Object.hasOwn(p.handlers, h) && typeof p.handlers[h] === 'function';
  switch (dest.id) {
    case 'me':
      return has('me') || (!p.teaching && p.canKeepNote) ? dest : null;
    case 'announce':
      return course && p.teaches(course) && p.hasRoute('announce') ? dest : null;
    case 'teacher': {
      const names = course ? p.teachers(course) : [];
      if (names.length === 0 || !p.hasRoute('teacher')) return null;
      return { ...dest, vars: { ...dest.vars, name: p.listJoin(names) } };
    }
    case 'class':
      return course && p.hasRoute('class') ? { ...dest, vars: { ...dest.vars, group: p.courseTitle(course) } } : null;
  }
  if (dest.via) {
    const target = dest.via === 'reply' ? dest.thread : dest.pin;
    return target && p.hasRoute(dest.via) ? dest : null;
  }
  if (dest.id === 'crit' || dest.id === 'room') return dest.crit && p.hasRoute(dest.id) ? dest : null;
  return dest.private || p.hasRoute(dest.id) || has(dest.id) ? dest : null;
}

export interface Destinations {
  list: BarDestination[];
  dest: BarDestination | null;
  mustChoose: boolean;
}

/** The destinations of the current context, the default, the one in use and whether the person must choose. */
export function destinationsFor(p: Pick, picked: string | null, finding: boolean): Destinations {
  if (!p.signedIn) return { list: [], dest: null, mustChoose: false };
  const start = p.to ?? (p.teaching ? ['me', 'ask', 'announce', 'coteach'] : ['me', 'ask', 'teacher', 'class']);
  // A screen that asks only for a note to oneself and keeps it (the merge or send-back note of a proposal card)
  // is written to as "me" also in Teaching; elsewhere a teacher's own note goes to the teaching notes.
  const only = p.to?.length === 1 ? p.to[0] : undefined;
  const ownMe = (only === 'me' || (typeof only === 'object' && only.id === 'me')) && Object.hasOwn(p.handlers, 'me') && typeof p.handlers.me === 'function';
  const seen = new Set<string>();
  const list: BarDestination[] = [];
  for (const entry of start) {
    let dest: BarDestination | undefined = typeof entry === 'string' ? BUILT_IN[entry] : entry;
    if (dest?.id === 'me' && p.teaching && !ownMe) dest = BUILT_IN.teachme;
    const screens = dest?.id === 'me' && ownMe;
    if (!dest || dest.ready === false || (!screens && !needsHold(dest, p)) || seen.has(dest.id)) continue;
    const kept = allowed(dest, p);
    if (!kept) continue;
    seen.add(kept.id);
    list.push(kept);
  }
  if (list.length === 0 || finding) return { list, dest: null, mustChoose: false };
  const listed = (id: string | null | undefined) => (id ? list.find((x) => x.id === id) : undefined);
  const wanted = listed(p.toDefault);
  const fallback =
    (wanted && (p.toExplicit || wanted.audience !== 'ai') ? wanted : undefined) ??
    list.find((x) => x.audience === 'self') ??
    (list.length === 1 && list[0]!.audience !== 'ai' ? list[0] : undefined);
  const chosen = listed(picked);
  return { list, dest: chosen ?? fallback ?? list[0]!, mustChoose: !fallback && !chosen };
}

/** The crit's questions and the room, for a screen showing a live crit: both go to that crit. */
export function critDestinations(crit: { course: string; date: string; name?: string }): BarDestination[] {
  return [
    { ...BUILT_IN.crit!, crit },
    { ...BUILT_IN.room!, crit },
  ];
}
