import { describe, expect, it } from 'vitest';
import {
  curatorChoices,
  emptyRuleForm,
  MAX_RULE_DATES,
  needsLook,
  needsSuccessor,
  nothingOpen,
  officialAddress,
  ruleBody,
  ruleFormProblem,
  rulesQuery,
  successors,
  type HandoverPack,
} from '../../../../src/modules/Office/units/rulesLibrary';

describe('the rules library', () => {
  it.each([
    ['ugc.gov.in/regulations', 'https://ugc.gov.in/regulations'],
    ['https://varo.edu/rules.pdf', 'https://varo.edu/rules.pdf'],
    ['http://varo.edu/rules.pdf', null],
    ['https://user:pw@varo.edu/', null],
    ['https://intranet.local/rules', null],
    ['files.varo.lan/rules', null],
    ['https://office.corp', null],
    ['https://10.0.0.4/rules', null],
    ['https://localhost/rules', null],
    ['https://[::1]/rules', null],
    ['https://varo/rules', null],
    ['', null],
  ])('the official address %j is kept as %j', (typed, want) => {
    expect(officialAddress(typed)).toBe(want);
  });

  it.each([
    [{ title: 'ab' }, 'ofc.x.rule-title'],
    [{ title: '   Rules   ' }, 'ofc.x.rule-url'],
    [{ title: 'Rules', url: 'varo.edu/r' }, null],
    [{ title: 'Rules', url: 'varo.edu/r', versionDate: '2026-02-30' }, 'ofc.x.rule-date'],
    [{ title: 'Rules', url: 'varo.edu/r', audience: 'aliens' }, 'ofc.x.rule-fields'],
    [{ title: 'Rules', url: 'varo.edu/r', dates: [{ date: '20-10-2026', what: 'Last day' }] }, 'ofc.x.rule-date'],
    [{ title: 'Rules', url: 'varo.edu/r', dates: [{ date: '', what: 'no day: left out' }] }, null],
  ])('the entry form %j → %j', (over, want) => {
    expect(ruleFormProblem({ ...emptyRuleForm(), ...over })).toBe(want);
  });

  it('sends the address as https and leaves out date rows without a day or words', () => {
    const body = ruleBody({
      ...emptyRuleForm(),
      title: ' Rules ',
      url: 'varo.edu/r',
      dates: [
        { date: '2026-10-20', what: ' Last day ' },
        { date: '', what: 'x' },
        { date: '2026-10-21', what: '  ' },
      ],
    });
    expect(body).toMatchObject({ title: 'Rules', url: 'https://varo.edu/r', dates: [{ date: '2026-10-20', what: 'Last day' }], versionDate: null });
    expect(MAX_RULE_DATES).toBe(20);
  });

  it('cuts a search of 100 characters to 80 and sends none when empty', () => {
    expect(rulesQuery(`  ${'a'.repeat(100)}`)).toBe('a'.repeat(80));
    expect(rulesQuery('   ')).toBeNull();
  });

  it.each([
    [{ age: 'fresh' as const }, false],
    [{ age: 'stale' as const }, true],
    [{ age: 'old' as const }, true],
    [{ age: 'never' as const }, true],
    [{ age: 'fresh' as const, source: { state: 'changed' as const } }, true],
  ])('an entry %j needs a look: %s', (over, want) => {
    expect(needsLook({ id: '1', title: 't', url: 'https://a.b/', ...over })).toBe(want);
  });
});

describe('handovers', () => {
  const pack = (over: Partial<HandoverPack> = {}): HandoverPack => ({ id: 'h1', from: 'Ravi Menon', fromId: 'm2', event: 'end', made: '2026-12-01', state: 'open', ...over });
  it('marks an open pack without a successor, and none once accepted', () => {
    expect(needsSuccessor(pack())).toBe(true);
    expect(needsSuccessor(pack({ to: 'Asha' }))).toBe(false);
    expect(needsSuccessor(pack({ state: 'accepted' }))).toBe(false);
  });
  it('says when nothing was open', () => {
    expect(nothingOpen(pack())).toBe(true);
    expect(nothingOpen(pack({ items: { courses: [{ title: 'Form' }] } }))).toBe(false);
    expect(nothingOpen(pack({ items: { curator: true } }))).toBe(false);
  });
  const members = [
    { id: 'm1', name: 'Meena Shah', role: 'head', state: 'active' },
    { id: 'm2', name: 'Ravi Menon', role: 'faculty', state: 'ended' },
    { id: 'm3', name: 'Asha Kiran', role: 'faculty', state: 'active' },
    { id: 'm4', name: 'Lata Iyer', role: 'student', state: 'active' },
    { id: 'm5', name: 'Om Pai', role: 'office', state: 'paused' },
  ];
  it('offers active working members other than the one who left as successors', () => {
    expect(successors(members, pack()).map((m) => m.id)).toEqual(['m1', 'm3']);
  });
  it('offers working members who are not curators yet, never the head', () => {
    expect(curatorChoices(members, [{ member: 'm3' }]).map((m) => m.id)).toEqual([]);
    expect(curatorChoices(members, []).map((m) => m.id)).toEqual(['m3']);
  });
});
