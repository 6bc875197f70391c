import { beforeEach, describe, expect, it, vi } from 'vitest';
import { evaluate, officeWords, type Offering, type Op } from '../../../../src/modules/Office/model';
import type { Who } from '../../../../src/modules/Office/model/gate';
import { normPack, type OfficeMe } from '../../../../src/modules/Office/model/model';
import { moveKey, officeActions, rippleWords, type Io, type Patch, type Receipt, type Snapshot } from '../../../../src/modules/Office/board/controller';
import { csvName, csvText } from '../../../../src/modules/Office/board/csv';
import { changedSince, dragShift, sortValue } from '../../../../src/modules/Office/board/Board';
import { dataOf, off } from '../model/fixture';

const pack = normPack({ short: 'Tav', words: { week: 'W', head: 'Dean' } });

const who = (role: Who['role']): Who => ({ role, lanes: role === 'coord' ? ['B1'] : null, today: '2026-08-20', deleg: null, server: {}, off: {}, headless: false });

// A, B share a teacher in weeks 1-2 (a hard clash); C sits alone in weeks 5-6.
const OFFS = (): Offering[] => [
  off('a', 'DE 601', { fac: ['Asha Rao'], w: 1, we: 2 }),
  off('b', 'DE 602', { fac: ['Asha Rao'], groups: ['B2'], w: 1, we: 2 }),
  off('c', 'DE 603', { title: 'Say "hello", twice', w: 5, we: 6 }),
  off('m', 'DE 604', { w: 9, we: 10, modules: [{ title: 'M1', w: 9, we: 9, fac: [] }, { title: 'M2', w: 10, we: 10, fac: [] }] }),
];

function setup(role: Who['role'] = 'head', more: Partial<Snapshot> = {}) {
  const data = dataOf(OFFS());
  const draft: Op[] = [];
  const model = evaluate(data, draft);
  let snap: Snapshot = {
    data,
    w: officeWords(pack, data),
    pubOps: [],
    drafts: { A: draft, B: null },
    pubModel: model,
    modelA: model,
    modelB: null,
    activeKey: 'A',
    canDrafts: true,
    readOnly: false,
    model,
    before: [],
    me: { dept: { id: 'tavrel', short: 'Tav' }, term: { id: 't', name: 'Autumn 2026' }, today: '2026-08-20', person: { name: '' } } as unknown as OfficeMe,
    who: who(role),
    narrow: false,
    show: 'draft',
    sample: false,
    sel: null,
    insp: null,
    prop: null,
    fw: null,
    moving: null,
    warnings: 2,
    ...more,
  };
  const said: Receipt[] = [];
  const client = {
    keep: vi.fn(async (_d: string, op: Op) => ({ op: { ...op, id: 'd1' }, changes: null })),
    takeBack: vi.fn(async (op: Op) => ({ op })),
    putBack: vi.fn(async (_d: string, op: Op) => ({ op, changes: null })),
    sendHead: vi.fn(async () => ({ undo: 'u7', until: 0 })),
    send: vi.fn(async () => ({ sent: null })),
    sendBack: vi.fn(async (_note: string) => ({ undo: 'u9', until: 0 })),
    undo: vi.fn(async () => ({})),
    acceptClash: vi.fn(async (_k: string, _c: string, _d?: string) => ({ undo: 'u11', until: 0 })),
    unacceptClash: vi.fn(async (_id: string) => ({ undo: 'u12', until: 0 })),
    changesOf: vi.fn(async (_d: string, _op: Op): Promise<unknown> => ({ loads: [], days: [], confirm: [], tenure: [] })),
  };
  const invoke = vi.fn(async (_cmd: string, _args: Record<string, unknown>): Promise<unknown> => '/home/x/Documents/Kelm Studio/Office exports/tav.csv');
  const reload = vi.fn(async () => {});
  const io: Io = {
    get: () => snap,
    set: (p: Patch) => void (snap = { ...snap, ...p }),
    client: client as unknown as Io['client'],
    exports: {
      studioState: async () => null,
      exportFile: (file) => invoke('export_file', { ...file }),
      exportShow: (dir) => invoke('export_show', { dir }),
      labSaveFile: (filename, data) => invoke('lab_save_file', { filename, data }),
      labEmailDraft: (draft) => invoke('lab_email_draft', { ...draft }),
    },
    receipt: (r) => void said.push(r),
    reload,
  };
  return { a: officeActions(io), get: () => snap, said, client, invoke, reload };
}

beforeEach(() => localStorage.clear());

describe('proposing and keeping', () => {
  it('a move that ends a hard clash is proposed with the reason clash, and kept with its old weeks', async () => {
    const t = setup();
    t.a.propose({ t: 'move', off: 'b', w: 3, we: 4 });
    const p = t.get().prop!;
    expect(p.reason).toBe('clash');
    expect(p.r.goneHard).toHaveLength(1);
    expect(t.get().insp).toEqual({ kind: 'prop' });
    expect(t.get().sel).toBe('b');
    await t.a.keepProp();
    expect(t.client.keep).toHaveBeenCalledWith('A', expect.objectContaining({ t: 'move', off: 'b', w: 3, we: 4, fw: 1, fwe: 2 }), 'clash');
    expect(t.get().prop).toBeNull();
    expect(t.reload).toHaveBeenCalled();
    expect(t.said[0]!.t).toBe('Kept in the draft: DE 602 to W3–4');
    expect(await t.said[0]!.undo!()).toBe('Undone: DE 602 to W3–4');
    expect(t.client.takeBack).toHaveBeenCalledWith(expect.objectContaining({ id: 'd1' }));
  });

  it('a proposal without a reason is not kept until one is chosen', async () => {
    const t = setup();
    t.a.propose({ t: 'move', off: 'c', w: 7, we: 8 });
    expect(t.get().prop!.reason).toBe('');
    await t.a.keepProp();
    expect(t.client.keep).not.toHaveBeenCalled();
  });

  it('a move into a clash counts the clash it adds', () => {
    const t = setup();
    // C shares batch B1 with A, which runs in weeks 1-2.
    t.a.propose({ t: 'move', off: 'c', w: 1, we: 2 });
    expect(t.get().prop!.r.addedHard.map((x) => x.kind)).toEqual(['group']);
    expect(t.get().prop!.reason).toBe('');
    t.a.propose({ t: 'move', off: 'a', w: 5, we: 6 });
    expect(t.get().prop!.r.goneHard).toHaveLength(1);
  });

  it('a failed keep says Not kept in the danger colour and leaves the proposal', async () => {
    const t = setup();
    t.client.keep.mockRejectedValueOnce(new Error('Read-only: the timetable coordinator drafts the board.'));
    t.a.propose({ t: 'move', off: 'b', w: 3, we: 4 });
    await t.a.keepProp();
    expect(t.said[0]).toMatchObject({ t: 'Not kept', s: 'Read-only: the timetable coordinator drafts the board.', colour: 'danger' });
    expect(t.get().prop).not.toBeNull();
  });

  it('cancelling clears the proposal and says nothing changed', () => {
    const t = setup();
    t.a.propose({ t: 'move', off: 'b', w: 3, we: 4 });
    t.a.cancelProp();
    expect(t.get().prop).toBeNull();
    expect(t.said[0]!.t).toBe('Not kept. Nothing changed.');
  });
});

describe('refusals', () => {
  it.each([
    ['viewer', {}, 'Read-only: the viewer sees the published timetable.'],
    ['head', { narrow: true }, 'A phone only reads the timetable. Open it on a larger screen to change it.'],
    ['head', { show: 'pub' as const }, 'This is the published timetable. Switch to Draft to propose a change.'],
  ] as const)('%s %j', (role, more, want) => {
    const t = setup(role, more);
    expect(t.a.refuseWhy(t.get().model.byId.get('a'))).toBe(want);
  });

  it('a module series stays as in the sheet', () => {
    const t = setup();
    expect(t.a.refuseWhy(t.get().model.byId.get('m'))).toBe('DE 604 runs as a series of one-week modules; it stays as in the sheet for now.');
    expect(t.a.refuseWhy(t.get().model.byId.get('a'))).toBeNull();
  });

  it('a coordinator is refused a lane that is not theirs, with the ask-the-office action', () => {
    const t = setup('coord');
    const b = t.get().model.byId.get('b')!;
    const why = t.a.refuseWhy(b);
    expect(why).toBeTruthy();
    t.a.refuse(why!, b, () => {});
    expect(t.said[0]).toMatchObject({ t: 'Not moved', colour: 'danger', stay: true });
    expect(t.said[0]!.acts?.[0]?.text).toBe('Ask the office');
  });
});

describe('the keyboard move', () => {
  it('Left at week 1 does nothing; Enter without a shift puts the block back', () => {
    const t = setup();
    t.a.startMove('a');
    expect(t.get().moving).toEqual({ off: 'a', dw: 0 });
    expect(moveKey('ArrowLeft', t.a)).toBe(true);
    expect(t.get().moving).toEqual({ off: 'a', dw: 0 });
    moveKey('Enter', t.a);
    expect(t.get().moving).toBeNull();
    expect(t.said.at(-1)!.t).toBe('Put back where it was');
  });

  it('Right twice then Enter opens the proposal of a two-week move', () => {
    const t = setup();
    t.a.startMove('b');
    t.a.nudgeMove(1);
    t.a.nudgeMove(1);
    expect(t.get().prop!.op).toMatchObject({ t: 'move', off: 'b', w: 3, we: 4 });
    t.a.endMove(true);
    expect(t.get().insp).toEqual({ kind: 'prop' });
  });
});

describe('sending to the Head', () => {
  it('sends the active draft and counts the warnings; its undo uses the answer id', async () => {
    const t = setup('coord');
    await t.a.sendHead();
    expect(t.client.sendHead).toHaveBeenCalledWith('A');
    expect(t.said[0]!.t).toBe('Sent to the Dean: it lands in their Today');
    expect(t.said[0]!.s).toBe('2 warnings go with it; the Dean is told when the Undo is over.');
    expect(await t.said[0]!.undo!()).toBe('Taken back: the draft is not with them');
    expect(t.client.undo).toHaveBeenCalledWith('u7');
  });

  it('a role without the send gate is refused before any call', async () => {
    const t = setup('viewer');
    await t.a.sendHead();
    expect(t.client.sendHead).not.toHaveBeenCalled();
    expect(t.said[0]).toMatchObject({ t: 'Not sent', colour: 'danger' });
  });
});

describe('selection and the week finder', () => {
  it('selecting a merged-away offering selects the one it went into', () => {
    const t = setup();
    t.get().model.byId.get('b')!.hidden = true;
    t.get().model.byId.get('b')!.mergedInto = 'a';
    t.a.select('b');
    expect(t.get().sel).toBe('a');
    expect(t.get().insp).toEqual({ kind: 'off', id: 'a' });
  });

  it('the week finder lists weeks without a new clash', () => {
    const t = setup();
    t.a.findWeek('b');
    expect(t.get().fw!.off).toBe('b');
    expect(t.get().fw!.list.length).toBeGreaterThan(0);
    for (const s of t.get().fw!.list) expect(s.effect.addedHard).toHaveLength(0);
  });
});

describe('CSV export', () => {
  it('quotes every field and doubles inner quotation marks', () => {
    const data = dataOf(OFFS());
    const text = csvText([data.offById.get('c')!], officeWords(pack, data), data);
    const [head, row] = text.split('\n');
    expect(head).toBe('"Code","Course","Groups","Weeks","Slot","Teachers","Rooms","Credits","Type"');
    expect(row).toBe('"DE 603","Say ""hello"", twice","B1","5-6","studio","T c","R c","3","Course"');
  });

  it('a weekly class runs from week 1 to the last and keeps its slot', () => {
    const data = dataOf([off('w', 'DE 100', { block: 'weekly_recurring', slot: 'Mon 9:00', w: null, we: null, credit: null })]);
    const row = csvText(data.sheet.offerings, officeWords(pack, data), data).split('\n')[1];
    expect(row).toBe('"DE 100","Title DE 100","B1","1-15","Mon 9:00","T w","R w","","Course"');
  });

  it.each([
    ['Tav', true, 'A', 'tav_timetable_published.csv'],
    ['Tav', false, 'B', 'tav_timetable_draft_b.csv'],
    ['', false, 'A', 'office_timetable_draft_a.csv'],
  ])('name %s %s %s', (short, ro, k, want) => expect(csvName(short, ro, k)).toBe(want));

  it('writes through export_file to the Office exports folder and offers to show it', async () => {
    const t = setup();
    await t.a.csvNow();
    expect(t.invoke).toHaveBeenCalledWith('export_file', expect.objectContaining({ dir: 'Office exports', name: 'tav_timetable_draft_a.csv', base64: false }));
    expect(t.said[0]!.t).toBe('Exported 4 rows');
    expect(t.said[0]!.s).toContain('Office exports');
    t.said[0]!.acts![0]!.run();
    expect(t.invoke).toHaveBeenLastCalledWith('export_show', { dir: 'Office exports' });
  });

  it('a failed export says Not exported', async () => {
    const t = setup();
    t.invoke.mockRejectedValueOnce('the Documents folder is not writable');
    await t.a.csvNow();
    expect(t.said[0]).toMatchObject({ t: 'Not exported', s: 'the Documents folder is not writable', colour: 'danger' });
  });

  it('with the sample source a plain receipt says nothing was sent', async () => {
    const t = setup('head', { sample: true });
    await t.a.csvNow();
    expect(t.said[0]!.s).toMatch(/ · sample data: not sent$/);
  });
});

describe('dragging and sorting', () => {
  it.each([
    [5, 84, 1, 2, 15, 0],
    [84, 84, 1, 2, 15, 1],
    [-200, 84, 1, 2, 15, 0],
    [84 * 20, 84, 3, 5, 15, 10],
    [-84 * 3, 84, 6, 7, 15, -3],
  ])('dx %i col %i weeks %i-%i of %i shifts %i', (dx, col, w, we, last, want) => expect(dragShift(dx, col, w, we, last)).toBe(want));

  it('credits sort by value, with none as 0', () => {
    const none = new Set<string>();
    expect(sortValue(off('x', 'X', { credit: null }), 'credits', none, none)).toBe(0);
    expect(sortValue(off('x', 'X', { block: 'weekly_recurring' }), 'when', none, none)).toBe(99);
    expect(sortValue(off('x', 'X', { w: null, we: null }), 'when', none, none)).toBe(98);
    expect(sortValue(off('x', 'X'), 'status', new Set(['x']), new Set(['x']))).toBe(3);
  });
});

describe('the sent bar', () => {
  it('counts a change kept after sending, not one kept before', () => {
    const ops: Op[] = [
      { t: 'move', id: 'd1', at: '2026-08-20 09:00:00' },
      { t: 'move', id: 'd2', at: '2026-08-20 11:30:00' },
    ];
    expect(changedSince(ops, '2026-08-20 10:00:00')).toBe(1);
    expect(changedSince(ops, '2026-08-21 10:00')).toBe(0);
  });
});

describe('sending back', () => {
  it('sends the trimmed note, and its undo brings the draft back to the Head', async () => {
    const t = setup();
    expect(await t.a.sendBack('  Look at week 6 again  ')).toBe(true);
    expect(t.client.sendBack).toHaveBeenCalledWith('Look at week 6 again');
    expect(t.said[0]!.t).toBe('Sent back with your note');
    expect(await t.said[0]!.undo!()).toBe('With you again');
    expect(t.client.undo).toHaveBeenCalledWith('u9');
  });
});

describe('typed board commands', () => {
  it.each([
    // [text, role, what the inspector shows, the receipt]
    ['move DE 603 to week 7', 'head', { kind: 'prop' }, ''],
    ['DE 602', 'head', { kind: 'off', id: 'b' }, 'Opened DE 602 Title DE 602'],
    ['clashes', 'head', { kind: 'answer', q: 'clashes' }, 'Answered'],
    ['make it nicer', 'viewer', { kind: 'answer', q: 'make it nicer' }, 'Answered'],
  ] as const)('“%s” as the %s', (text, role, insp, receipt) => {
    const t = setup(role);
    const res = t.a.command(text);
    expect(t.get().insp).toMatchObject(insp);
    if (res.kind === 'propose') {
      expect(t.get().prop!.op).toMatchObject({ t: 'move', off: 'c', w: 7, we: 8 });
      expect(t.said).toEqual([]);
    } else expect(t.said[0]!.t).toBe(receipt);
  });

  it('a command that a permission refuses is shown, not kept', () => {
    const t = setup('viewer');
    t.a.command('move DE 603 to week 7');
    expect(t.get().prop!.op).toMatchObject({ t: 'move', off: 'c', w: 7 });
    expect(t.said[0]).toMatchObject({ t: 'Shown, not kept', s: 'Read-only: the viewer sees the published timetable.', colour: 'danger' });
  });
});

describe('clashes accepted with a note', () => {
  it('sends the clash\'s accept key with the choice and the active draft, and its undo blocks again', async () => {
    const t = setup('head', { activeKey: 'B' });
    const clash = t.get().model.clashes.find((x) => x.hard)!;
    expect(await t.a.acceptClash(clash, 'split')).toBe(true);
    expect(t.client.acceptClash).toHaveBeenCalledWith(`${clash.key}@1,2`, 'split', 'B');
    expect(t.reload).toHaveBeenCalled();
    expect(t.said[0]).toMatchObject({ t: 'Clash accepted with a note', s: 'It no longer blocks sending; the Dean sees it at review.' });
    expect(await t.said[0]!.undo!()).toBe('The clash blocks again');
    expect(t.client.undo).toHaveBeenCalledWith('u11');
  });

  it('a refused accept says Not done with the server\'s words and keeps the clash open', async () => {
    const t = setup();
    t.client.acceptClash.mockRejectedValueOnce(new Error('Error: only the office accepts clashes'));
    const clash = t.get().model.clashes.find((x) => x.hard)!;
    expect(await t.a.acceptClash(clash, 'share')).toBe(false);
    expect(t.said[0]).toMatchObject({ t: 'Not done', s: 'only the office accepts clashes', colour: 'danger' });
    expect(t.reload).not.toHaveBeenCalled();
  });

  it('taking an acceptance back names its entry and can be accepted again', async () => {
    const t = setup();
    await t.a.unacceptClash('a7');
    expect(t.client.unacceptClash).toHaveBeenCalledWith('a7');
    expect(t.said[0]!.t).toBe('The clash is not accepted any more');
    expect(await t.said[0]!.undo!()).toBe('Accepted again');
  });
});

describe('teachers', () => {
  it('swapping a shared teacher proposes a one-way swapx that ends their clash', () => {
    const t = setup();
    t.a.swapTeacher(OFFS()[0]!, 'Asha Rao', 'T c');
    const p = t.get().prop!;
    expect(p.op).toEqual({ t: 'swapx', ra: 'a', rb: '', a: 'Asha Rao', b: 'T c', codes: ['DE 601'], week: null });
    expect(p.r.goneHard.map((x) => x.kind)).toEqual(['teacher']);
    expect(p.reason).toBe('clash');
    expect(t.get().insp).toEqual({ kind: 'prop' });
  });

  it('someone else teaching a week is kept with the reason other and its ripple as the line', async () => {
    const t = setup();
    expect(await t.a.keepTeach('c', 6, 'Asha Rao', 'Changes: none to loads, visiting days or confirmations.')).toBe(true);
    expect(t.client.keep).toHaveBeenCalledWith('A', { t: 'teach', off: 'c', fac: ['Asha Rao'], w: 6, we: 6 }, 'other');
    expect(t.said[0]).toMatchObject({ t: 'Asha Rao teaches DE 603 in W6', s: 'Changes: none to loads, visiting days or confirmations.' });
    expect(await t.said[0]!.undo!()).toBe('Taken back');
    expect(t.client.takeBack).toHaveBeenCalled();
  });

  it('someone else teaching a week is refused on a read-only board and nothing is sent', async () => {
    const t = setup('viewer');
    expect(await t.a.keepTeach('c', 6, 'Asha Rao', null)).toBe(false);
    expect(t.client.keep).not.toHaveBeenCalled();
    expect(t.said[0]).toMatchObject({ t: 'Not moved', colour: 'danger' });
  });

  it('the ripple is read for the active draft; a failed read gives no line', async () => {
    const t = setup();
    const op = t.a.teachOp('c', 5, 'Asha Rao');
    expect(await t.a.ripple(op)).toBe('Changes: none to loads, visiting days or confirmations.');
    expect(t.client.changesOf).toHaveBeenCalledWith('A', op);
    t.client.changesOf.mockRejectedValueOnce(new Error('offline'));
    expect(await t.a.ripple(op)).toBeNull();
  });

  it.each([
    [{ loads: [{ name: 'Asha Rao', from: 12, to: 15 }] }, 'Changes: Asha Rao 12 → 15 credits.'],
    [{ days: [{ name: 'Ravi K', from: 4, to: 2.5, month: '2026-09' }] }, 'Changes: Ravi K −1.5 days in September.'],
    [{ days: [{ name: 'Ravi K', from: 1, to: 2, month: '2026-10' }], confirm: ['A B', 'C D'] }, 'Changes: Ravi K +1.0 days in October · asked to confirm again: A B, C D.'],
    [{ tenure: [{ name: 'Ravi K', until: '30 Sep' }] }, "Changes: Ravi K's tenure ends 30 Sep, before these weeks: the office renews it, or pick someone else."],
    [{ tenure: [{ name: 'Ravi K' }] }, "Changes: Ravi K's tenure ends before these weeks: the office renews it, or pick someone else."],
    [{ loads: [], days: [], confirm: [], tenure: [] }, 'Changes: none to loads, visiting days or confirmations.'],
    [null, 'Changes: none to loads, visiting days or confirmations.'],
  ])('ripple words for %j', (v, words) => {
    expect(rippleWords(v)).toBe(words);
  });
});
