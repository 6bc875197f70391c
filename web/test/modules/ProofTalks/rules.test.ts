import { describe, expect, it } from 'vitest';
import {
  canBook,
  certLine,
  checkinLines,
  checkinRecordReady,
  conflictNames,
  coveringRooms,
  defenceTabs,
  firstBrief,
  joinOpen,
  levelDistance,
  mayAddOutcome,
  mayApprove,
  mayAskWitness,
  mayBookCheckin,
  mayJudge,
  numberField,
  readBriefs,
  readCerts,
  readSetup,
  readStudentCheckins,
  readWitnesses,
  setupBody,
  shownSlots,
  shownTalks,
  studentBounds,
  studioChoices,
} from '../../../src/modules/ProofTalks/rules';

const at = (hm: string) => Date.parse(`2026-12-17T${hm}:00Z`);

describe('the join window', () => {
  it.each([
    ['09:44', false],
    ['09:45', true],
    ['10:30', true],
    ['10:50', true],
    ['10:51', false],
  ])('a talk at 10:00 for 20 minutes at %s: %s', (now, open) => {
    expect(joinOpen('2026-12-17T10:00:00Z', 20, at(now))).toBe(open);
  });
});

describe('booking', () => {
  const slots = [{ id: 's1', when: 'Thu 10:00', minutes: 20, start: '2026-12-17T10:00:00Z' }];
  const rooms = [
    { id: 'r-early', name: 'Early', start: '2026-12-17T09:00:00Z', end: '2026-12-17T10:15:00Z' },
    { id: 'r-whole', name: 'Whole', start: '2026-12-17T09:30:00Z', end: '2026-12-17T10:20:00Z' },
  ];
  const b = { slot: 's1', format: 'host' as const, needs: [], kind: 'first', aiQuestions: false, room: 'r-whole' };
  it('a host room must cover the whole time', () => {
    expect(coveringRooms(rooms, slots[0]!).map((r) => r.id)).toEqual(['r-whole']);
    expect(canBook(b, slots, rooms)).toBe(true);
    expect(canBook({ ...b, room: 'r-early' }, slots, rooms)).toBe(false);
    expect(canBook(b, slots, [rooms[0]!])).toBe(false);
    expect(canBook({ ...b, format: 'video', room: '' }, slots, [])).toBe(true);
    expect(canBook({ ...b, format: '' }, slots, rooms)).toBe(false);
  });
  it('shows at most 12 times and no cancelled talks', () => {
    expect(shownSlots(Array.from({ length: 20 }, (_, i) => i))).toHaveLength(12);
    expect(shownTalks([{ id: 1, state: 'booked' }, { id: 2, state: 'cancelled' }]).map((t) => t.id)).toEqual(['1']);
  });
});

describe('check-ins', () => {
  it('a student books while none is booked and fewer are held than allowed', () => {
    const c = readStudentCheckins({ n: 2, held: [{ id: 'h1' }], booked: null, free: [{ id: 'f1' }] })!;
    expect(mayBookCheckin(c)).toBe(true);
    expect(mayBookCheckin({ ...c, booked: { id: 'b', when: '', teacher: '', start: '', minutes: 10 } })).toBe(false);
    expect(mayBookCheckin({ ...c, held: [...c.held, c.held[0]!] })).toBe(false);
    expect(readStudentCheckins(null)).toBeNull();
  });
  it('the same-person question is asked from the second check-in on', () => {
    const r = { talked: 'yes', same: '', note: 'Walked through the model.' };
    expect(checkinRecordReady(r, 0)).toBe(true);
    expect(checkinRecordReady(r, 1)).toBe(false);
    expect(checkinRecordReady({ ...r, same: 'yes' }, 1)).toBe(true);
    expect(checkinRecordReady({ ...r, note: 'too short' }, 0)).toBe(false);
  });
  it('a studio check-in is for students with fewer than n', () => {
    expect(studioChoices([{ id: 'a', held: 2 }, { id: 'b', held: 1 }], 2).map((s) => s.id)).toEqual(['b']);
  });
  it('the pack summary says "the same person" only when never unsure and never no', () => {
    const say = (k: string, v?: Record<string, unknown>) => `${k}${v ? JSON.stringify(v) : ''}`;
    const sayN = (k: string, n: number) => `${k}:${n}`;
    const base = { n: 3, studio: 1, talked: { yes: 2, partly: 1, no: 0 } };
    expect(checkinLines({ ...base, same: { yes: 2, unsure: 0, no: 0 } }, say, sayN)[1]).toBe('pci.sameYes');
    expect(checkinLines({ ...base, same: { yes: 1, unsure: 1, no: 0 } }, say, sayN)[1]).toBe('pci.sameNot{"yes":1,"unsure":1,"no":0}');
  });
});

describe('statements', () => {
  it('a third person can be asked only after one request is withdrawn or declined', () => {
    const two = readWitnesses([{ id: 1, state: 'asked' }, { id: 2, state: 'given' }]);
    expect(mayAskWitness(two)).toBe(false);
    expect(mayAskWitness([{ ...two[0]!, state: 'withdrawn' }, two[1]!])).toBe(true);
    expect(mayAskWitness([{ ...two[0]!, state: 'declined' }, two[1]!])).toBe(true);
  });
});

describe("the teacher's setup", () => {
  it('a course without settings shows 5 and 8; the student page counts with 1 and 8', () => {
    const s = readSetup({});
    expect([s.on, s.min, s.max, s.dead, s.checkins, s.outcomes]).toEqual([false, 5, 8, true, 0, []]);
    expect(readSetup({ on: true }).outcomes).toEqual([{ id: '', name: '', what: '' }]);
    expect(studentBounds({})).toEqual({ min: 1, max: 8 });
  });
  it.each([
    ['x', 1, 8, 1],
    ['', 1, 12, 1],
    ['20', 1, 12, 12],
    ['0', 1, 8, 1],
    ['3', 1, 8, 3],
  ])('number field %j in %i..%i gives %i', (text, lo, hi, want) => {
    expect(numberField(text, lo, hi)).toBe(want);
  });
  it('stops offering another outcome at 6 rows and cuts long fields', () => {
    const six = readSetup({ on: true, outcomes: Array.from({ length: 7 }, (_, i) => ({ id: `o${i}`, name: 'n'.repeat(80), what: 'w' })) });
    expect(six.outcomes).toHaveLength(6);
    expect(mayAddOutcome(six)).toBe(false);
    expect(mayAddOutcome({ ...six, outcomes: six.outcomes.slice(1) })).toBe(true);
    const body = setupBody({ ...six, family: { ...six.family, title: 't'.repeat(200) } }) as { outcomes: { name: string }[]; family: { title: string } };
    expect(body.outcomes[0]!.name).toHaveLength(60);
    expect(body.family.title).toHaveLength(120);
  });
});

describe('personal briefs', () => {
  const { briefs, checks } = readBriefs({
    briefs: [{ student: 'a', state: 'approved' }, { student: 'b', state: 'waiting' }],
    checks: ['scope', 'deliverable', 'time', 'cost'],
  });
  it('selects the first waiting brief, else the first', () => {
    expect(firstBrief(briefs)).toBe('b');
    expect(firstBrief([briefs[0]!])).toBe('a');
    expect(firstBrief([])).toBe('');
  });
  it('approving needs every check and 40 characters', () => {
    const text = 'A reading room for the ward near the old market.';
    expect(mayApprove(text, checks, checks)).toBe(true);
    expect(mayApprove(text, checks.slice(1), checks)).toBe(false);
    expect(mayApprove('Too short a brief to approve.', checks, checks)).toBe(false);
  });
});

describe('examiners', () => {
  it.each([
    [{ inPool: false, admin: false, hostStaff: false }, []],
    [{ inPool: true, admin: false, hostStaff: false }, ['mine', 'ready']],
    [{ inPool: false, admin: true, hostStaff: false }, ['ready', 'hosts', 'pool']],
    [{ inPool: false, admin: false, hostStaff: true }, ['hosts']],
  ])('tabs for %j', (roles, tabs) => {
    expect(defenceTabs(roles)).toEqual(tabs);
  });
  it('reads the list of people not to examine', () => {
    expect(conflictNames(' asha, ravi;meena  asha\n')).toEqual(['asha', 'ravi', 'meena']);
  });
  it('a judgement needs every level, a note of 20 to 3000, the start passed and, in pairs, the second examiner and the switch', () => {
    const j = { levels: { o1: 'strong', o2: 'beginning' }, note: 'Clear choices, a thin dead end.', alone: false };
    const o = { outcomes: ['o1', 'o2'], pairs: false, examiners: 1, start: '2026-12-17T10:00:00Z', now: at('10:30') };
    expect(mayJudge(j, o)).toBe(true);
    expect(mayJudge(j, { ...o, now: at('09:59') })).toBe(false);
    expect(mayJudge({ ...j, levels: { o1: 'strong' } }, o)).toBe(false);
    expect(mayJudge({ ...j, note: 'short' }, o)).toBe(false);
    expect(mayJudge(j, { ...o, pairs: true, examiners: 2 })).toBe(false);
    expect(mayJudge({ ...j, alone: true }, { ...o, pairs: true, examiners: 1 })).toBe(false);
    expect(mayJudge({ ...j, alone: true }, { ...o, pairs: true, examiners: 2 })).toBe(true);
  });
  it('calibration distances', () => {
    expect([levelDistance('strong', 'strong'), levelDistance('strong', 'developing'), levelDistance('beginning', 'strong')]).toEqual(['same', 'one', 'two']);
  });
});

describe('certificates', () => {
  it('reads each row in words and issues when someone is ready and not issued', () => {
    const rows = readCerts({ students: [
      { student: 'a', issued: '2026-12-01', signed: true },
      { student: 'b', issued: '2026-12-02', signed: false },
      { student: 'c', ready: true },
      { student: 'd', outcomes: [{ met: true }, { met: false }, { met: false }] },
    ] });
    expect(rows.map(certLine)).toEqual([
      { key: 'pom.c.issuedSigned', date: '2026-12-01' },
      { key: 'pom.c.issuedWaiting', date: '2026-12-02' },
      { key: 'pom.c.ready' },
      { key: 'pom.c.notMet', n: 2 },
    ]);
  });
});
