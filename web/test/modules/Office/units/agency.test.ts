import { describe, expect, it } from 'vitest';
import {
  boardByDesk,
  checkUpTo,
  holdLeft,
  oneYesJob,
  runNowBlock,
  runWhyKey,
  yesRoles,
  jobBody,
  jobChanges,
  jobFromDesk,
  nameProblem,
  purposeProblem,
  readAgencyItem,
  readChart,
  readDraft,
  readRegistry,
  routeText,
  stepProblem,
  yesEnabled,
  type Job,
  type WizardContext,
} from '../../../../src/modules/Office/units/agency';

const registry = readRegistry({
  reads: [
    { key: 'minutes', area: 'meetings', cls: 'A', roles: ['head', 'chair'] },
    { key: 'requests', area: 'joining', cls: 'C', roles: ['head'] },
  ],
  actions: [
    { key: 'draft-agenda', cls: 'A', kind: 'agenda', roles: ['chair', 'head'] },
    { key: 'draft-mail', cls: 'A', kind: 'mail', hold: 5, roles: ['chair'] },
  ],
  desks: {
    dpc: { role: 'chair', reads: ['minutes'], actions: [{ action: 'draft-agenda', approver: 'chair', second: 'none' }], approvers: { 'draft-agenda': ['chair', 'head'], 'draft-mail': ['chair'] }, checkins: 'weekly' },
    head: { role: 'head', reads: ['requests'], actions: [], create: 'yes' },
  },
  notCreatable: { classreps: 'sealed', bogus: 'whatever' },
})!;
const ctx: WizardContext = { registry, create: true, taken: [] };
const job = (over: Partial<Job> = {}): Job => ({ ...jobFromDesk(registry, 'dpc'), name: 'Agenda desk', purpose: 'Drafts the agendas of the programme committee.', ...over });

describe('the chart', () => {
  it('leaves off desks and groups the page does not know and reads unknown values as safe ones', () => {
    const c = readChart({
      me: { role: 'owner', may: { write: true } },
      state: 'weird',
      groups: [
        { key: 'committees', desks: [{ key: 'dpc', kind: 'blob', phase: 'P9', assistant: { state: 'active' } }, { key: 'zzz' }, { key: 'classreps', sealed: 'classreps', assistant: { id: 4, state: 'active' } }] },
        { key: 'mystery', desks: [{ key: 'dfm' }] },
      ],
    })!;
    expect(c.groups.map((g) => g.key)).toEqual(['committees']);
    expect(c.groups[0]!.desks.map((d) => d.key)).toEqual(['dpc', 'classreps']);
    const [dpc, reps] = c.groups[0]!.desks;
    expect([dpc!.kind, dpc!.phase, dpc!.assistant.state]).toEqual(['role', 'P2', 'none']);
    expect([reps!.kind, reps!.assistant.state, reps!.assistant.id]).toEqual(['sealed', 'sealed', null]);
    expect([c.me.role, c.me.may.write, c.state]).toEqual(['none', true, 'off']);
    expect(readChart({ desks: [] })).toBeNull();
  });

  it.each([
    ['create', '', { kind: 'create' }],
    ['create.dpc', '', { kind: 'create', desk: 'dpc' }],
    ['create.cos', '', { kind: 'chart' }],
    ['create.x', '', { kind: 'chart' }],
    ['edit.12', '', { kind: 'edit', id: '12' }],
    ['edit.012', '', { kind: 'chart' }],
    ['edit.1234567890', '', { kind: 'chart' }],
    ['cos', '', { kind: 'desk', key: 'cos' }],
    ['ttc', '', { kind: 'desk', key: 'ttc' }],
    ['', 'board', { kind: 'board' }],
    ['nonsense', 'board', { kind: 'chart' }],
  ])('reads the route item %j (tab %j)', (item, tab, want) => {
    expect(readAgencyItem(item, tab)).toEqual(want);
  });
});

describe('assistant names and purposes', () => {
  it.each([
    ['Agenda desk', null],
    ['A', 'name'],
    ['x'.repeat(61), 'name'],
    ['x'.repeat(60), null],
    ['Agenda\u200bdesk', 'name'],
    ['-Agenda desk', 'name'],
    ['Agenda   desk  ', null],
    ['Agenda * desk', 'name'],
    ['Résumé helper', null],
    ['समिति सहायक', null],
    ['Привет', 'name'],
    ['My Qovi helper', 'name-qovi'],
    ['Qövi notes', 'name-qovi'],
    ['कोवी सहायक', 'name-qovi'],
    ['Wrenna two', 'name-wrenna'],
    ['Hiring desk', 'name-word'],
    ['Desk bot2', 'name-word'],
    ['Board of Directors', 'name-word'],
    ['Robotics desk', null],
    ['Dr. Agenda', 'name-person'],
    ['Prof helper', 'name-person'],
    ['Drafts helper', null],
  ])('name %j → %j', (name, want) => {
    expect(nameProblem(name)).toBe(want);
  });

  it.each([
    ['Drafts the agendas.', null],
    ['Too short', 'purpose'],
    ['x'.repeat(401), 'purpose'],
    ['Drafts the\nagendas\tof meetings.', null],
    ['Drafts the\u0007agendas.', 'purpose'],
    ['Drafts agendas, see www.varo.edu for more.', 'purpose-link'],
    ['Reads https and files.', null],
    ['Works with qovi pages of staff.', 'purpose-qovi'],
  ])('purpose %j → %j', (purpose, want) => {
    expect(purposeProblem(purpose)).toBe(want);
  });
});

describe('the wizard', () => {
  it('starts a new job from the desk defaults', () => {
    const j = jobFromDesk(registry, 'dpc');
    expect([j.reads, j.checkins, j.budget]).toEqual([['minutes'], 'weekly', 30]);
  });

  it.each<[string, Partial<Job>, WizardContext | null, { step: string; code: string } | null]>([
    ['a fine job', {}, null, null],
    ['an unknown desk', { desk: 'zzz' }, null, { step: 'desk', code: 'desk-unknown' }],
    ['a taken desk', {}, { ...ctx, taken: ['dpc'] }, { step: 'desk', code: 'desk-taken' }],
    ['a taken desk when editing', { name: '' }, { ...ctx, create: false, taken: ['dpc'] }, null],
    ['a bad name before a bad read', { name: 'x', reads: [] }, null, { step: 'job', code: 'name' }],
    ['no reads', { reads: [] }, null, { step: 'reads', code: 'reads-none' }],
    ['an unknown read', { reads: ['gossip'] }, null, { step: 'reads', code: 'read-unknown' }],
    ['a read the desk role may not have', { reads: ['requests'] }, null, { step: 'reads', code: 'read-role' }],
    ['no actions', { actions: [] }, null, { step: 'yes', code: 'actions-none' }],
    ['an unknown action', { actions: [{ action: 'fire', approver: 'chair', second: 'none' }] }, null, { step: 'yes', code: 'action-unknown' }],
    ['an approver not among the action roles', { actions: [{ action: 'draft-agenda', approver: 'office', second: 'none' }] }, null, { step: 'yes', code: 'approver' }],
    ['a second yes from head on a head-less action', { actions: [{ action: 'draft-mail', approver: 'chair', second: 'head' }] }, null, { step: 'yes', code: 'second' }],
    ['a second yes from head', { actions: [{ action: 'draft-agenda', approver: 'chair', second: 'head' }] }, null, null],
    ['a head approving and seconding', { actions: [{ action: 'draft-agenda', approver: 'head', second: 'head' }] }, null, { step: 'yes', code: 'second' }],
    ['other check-ins', { checkins: 'hourly' }, null, { step: 'budget', code: 'checkins' }],
    ['the desk own check-ins', { checkins: 'weekly' }, null, null],
    ['a budget of 25', { budget: 25 }, null, { step: 'budget', code: 'budget' }],
    ['a budget of 610', { budget: 610 }, null, { step: 'budget', code: 'budget' }],
    ['a budget of 600', { budget: 600 }, null, null],
    ['a budget of 0', { budget: 0 }, null, { step: 'budget', code: 'budget' }],
  ])('%s', (_, over, c, want) => {
    expect(checkUpTo('review', job(over), c ?? ctx)).toEqual(want);
  });

  it('finds an action without approvers at the desk', () => {
    const r = readRegistry({ ...JSON.parse(JSON.stringify(registry)), desks: { dpc: { role: 'chair', reads: ['minutes'], actions: [] } } })!;
    expect(stepProblem('yes', job({ actions: [{ action: 'draft-mail', approver: 'chair', second: 'none' }] }), { ...ctx, registry: r })).toBe('action-desk');
  });

  it('sends desk and name only when creating', () => {
    const j = job({ name: '  Agenda   desk ', skills: [] });
    expect(jobBody(j, true)).toMatchObject({ desk: 'dpc', name: 'Agenda desk', budget: { campus_min: 30 } });
    expect(jobBody(j, false)).not.toHaveProperty('name');
    expect(jobBody(j, false)).not.toHaveProperty('desk');
  });

  it('says what an edit changes against the version in use', () => {
    const before = job();
    expect(jobChanges(before, before)).toEqual([]);
    const after = job({
      purpose: 'Drafts the agendas and minutes of the committee.',
      reads: ['requests'],
      actions: [{ action: 'draft-agenda', approver: 'head', second: 'none' }, { action: 'draft-mail', approver: 'chair', second: 'none' }],
      checkins: 'work',
      budget: 50,
    });
    expect(jobChanges(before, after)).toEqual([
      { what: 'purpose' },
      { what: 'readsAdded', keys: ['requests'] },
      { what: 'readsDropped', keys: ['minutes'] },
      { what: 'draftsAdded', keys: ['draft-mail'] },
      { what: 'approvers' },
      { what: 'checkins' },
      { what: 'budget', from: 30, to: 50 },
    ]);
  });
});

describe('drafts', () => {
  const minutes = readDraft({ id: 7, kind: 'minutes', state: 'waiting', lines: [{ text: 'a' }, { text: 'b', ai: true }], may: { yes: true } });
  it('keeps Yes off for minutes until every line is checked', () => {
    expect(yesEnabled(minutes, new Set([0]))).toBe(false);
    expect(yesEnabled(minutes, new Set([0, 1]))).toBe(true);
    expect(yesEnabled({ ...minutes, kind: 'mail' }, new Set())).toBe(true);
    expect(yesEnabled({ ...minutes, may: { ...minutes.may, yes: false } }, new Set([0, 1]))).toBe(false);
  });

  it('reads unknown kinds, states and withheld titles safely', () => {
    const d = readDraft({ id: 1, kind: 'poem', state: 'flying', title: 'Secret', redacted: true, hold: 'x' });
    expect([d.kind, d.state, d.title, d.hold]).toEqual(['notice', 'blocked', '', 10]);
  });

  it.each([
    ['2026-01-01T00:10:00Z', '10:00'],
    ['2026-01-01T00:01:05.5Z', '1:06'],
    ['2025-12-31T23:00:00Z', '0:00'],
    ['not a time', '0:00'],
  ])('counts a hold until %s down as %s', (until, want) => {
    expect(holdLeft(until, Date.parse('2026-01-01T00:00:00Z'))).toBe(want);
  });

  it('groups the board by desk in chart order', () => {
    const d = (id: string, desk: string) => readDraft({ id, desk });
    expect(boardByDesk([d('1', 'ttc'), d('2', 'xx'), d('3', 'dpc'), d('4', 'ttc')], ['head', 'dpc', 'ttc']).map((g) => [g.desk, g.items.map((i) => i.id)])).toEqual([
      ['dpc', ['3']],
      ['ttc', ['1', '4']],
      ['xx', ['2']],
    ]);
  });

  it('collapses and cuts a request to the agency', () => {
    expect(routeText('  draft   the\nagenda ')).toBe('draft the agenda');
    expect(routeText('x'.repeat(300))).toHaveLength(200);
  });
});

describe('running an assistant now and stuck drafts', () => {
  it.each([
    [{ head: true, viewAs: true, work: null, state: 'active' }, 'ag.ask.no.viewAs'],
    [{ head: false, viewAs: false, work: { runner: { on: true }, agency: 'on' }, state: 'active' }, 'ag.ask.no.head'],
    [{ head: true, viewAs: false, work: null, state: 'active' }, 'ag.ask.no.unknown'],
    [{ head: true, viewAs: false, work: { runner: { on: false, why: 'no-model' }, agency: 'on' }, state: 'active' }, 'ag.work.why.no-model'],
    [{ head: true, viewAs: false, work: { runner: { on: true }, agency: 'paused' }, state: 'active' }, 'ag.ask.no.agencyOff'],
    [{ head: true, viewAs: false, work: { runner: { on: true }, agency: 'on' }, state: 'paused' }, 'ag.ask.no.paused'],
    [{ head: true, viewAs: false, work: { runner: { on: true }, agency: 'on' }, state: 'active' }, null],
  ])('Run now with %j is blocked by %s', (ctx, key) => {
    expect(runNowBlock(ctx)?.key ?? null).toBe(key);
  });

  it('reads a run’s why code, unknown codes as other', () => {
    expect([runWhyKey('budget'), runWhyKey('no-yes'), runWhyKey('weather')]).toEqual(['ag.run.budget', 'ag.run.no-yes', 'ag.run.other']);
  });

  it('offers, for a draft one person holds both keys of, the job with one yes for that action only', () => {
    const job = { actions: [{ action: 'minutes', approver: 'dpc', second: 'head' as const }, { action: 'notice', approver: 'dpc', second: 'head' as const }] };
    expect(oneYesJob(job, 'minutes').actions).toEqual([{ action: 'minutes', approver: 'dpc', second: 'none' }, { action: 'notice', approver: 'dpc', second: 'head' }]);
    expect(job.actions[0]!.second).toBe('head');
  });

  it('reads where a draft goes and whose yes it needs', () => {
    const d = readDraft({ id: 'd1', action: 'minutes', approver: 'dpc', second: 'head', holders: { dpc: 3, head: 1, x: 'many' }, keys: [{ role: 'dpc', mine: true }], meeting: { name: 'DPC', number: 14, day: '2026-12-20', members: ['Asha', 7] }, sources: ['calendar', { label: 'minutes of DPC 13' }] });
    expect(yesRoles(d)).toEqual(['dpc', 'head']);
    expect(d.holders).toEqual({ dpc: 3, head: 1, x: 0 });
    expect(d.meeting).toEqual({ label: 'DPC 14', day: '2026-12-20', members: ['Asha'] });
    expect(d.sources).toEqual(['calendar', 'minutes of DPC 13']);
    expect(yesRoles(readDraft({ approver: 'office', second: 'none' }))).toEqual(['office']);
  });
});
