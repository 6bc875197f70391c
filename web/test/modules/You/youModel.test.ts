import { describe, expect, it } from 'vitest';
import type { ErrorEntry } from '../../../src/boot/reporter';
import {
  detailsText,
  ERRORS_START,
  errorsReducer,
  homeShown,
  lowSpecNote,
  REPORT_START,
  reportEntries,
  reportReducer,
  shownPage,
  sideFrom,
  type HomeFacts,
} from '../../../src/modules/You/youModel';

const t = (key: string, p?: Record<string, string | number>) => (p ? `${key}${JSON.stringify(p)}` : key);
const entry = (n: number): ErrorEntry => ({ t: n, kind: 'js', msg: `m${n}`, stack: '', where: 'you', v: '1', os: 'linux' });

describe('the sub-page a view draws', () => {
  it.each([
    ['display', true, false, 'display'],
    ['keys', false, false, 'keys'],
    ['you', true, true, 'you'],
    ['consent', true, true, 'you'],
    ['', true, true, 'you'],
    ['servers', true, false, 'you'],
    ['servers', false, true, 'servers'],
    ['mydata', false, true, 'you'],
    ['mydata', true, false, 'mydata'],
    ['consents', false, true, 'you'],
    ['consents', true, false, 'consents'],
    ['notices', false, false, 'notices'],
  ])('%s (signed in %s, servers %s) → %s', (page, signedIn, serversOn, shown) => expect(shownPage(page, { signedIn, serversOn })).toBe(shown));
});

describe('what the You page offers', () => {
  const facts = (over: Partial<HomeFacts> = {}): HomeFacts => ({
    signedIn: true,
    me: true,
    staff: false,
    viewAs: null,
    viewAsAllowed: false,
    canTeach: false,
    office: false,
    account: true,
    consent: true,
    serversOn: false,
    beta: false,
    ...over,
  });

  it('signed out: only the settings, whatever else is known', () => {
    const s = homeShown(facts({ signedIn: false, staff: true, viewAsAllowed: true, canTeach: true, office: true, beta: true, serversOn: true }));
    expect(Object.entries(s).filter(([, on]) => on).map(([k]) => k)).toEqual(['servers']);
  });

  it.each([
    ['a teacher chooses the mode', { canTeach: true }, 'mode', true],
    ['so does one the Office is open to', { office: true }, 'mode', true],
    ['a student does not', {}, 'mode', false],
    ['staff see sign-ups', { staff: true }, 'signups', true],
    ['but not while viewing as another', { staff: true, viewAs: 'student' }, 'signups', false],
    ['the team pages need the record to allow View as', { viewAsAllowed: true }, 'team', true],
    ['and are gone while viewing as another', { viewAsAllowed: true, viewAs: 'teacher' }, 'team', false],
    ['no consent record, no My consents', { consent: false }, 'consents', false],
    ['the report is for beta studios', { beta: true }, 'report', true],
    ['the who card waits for the record', { me: false }, 'who', false],
    ['no account tool, no button', { account: false }, 'accountButton', false],
  ] as const)('%s', (_, over, key, on) => expect(homeShown(facts(over))[key]).toBe(on));
});

describe('the settings notes and lines', () => {
  it('reads the sidebar mode from its event', () => {
    expect([sideFrom('hidden'), sideFrom('full'), sideFrom(undefined), sideFrom(3)]).toEqual(['hidden', 'full', 'full', 'full']);
  });

  it.each([
    ['on', true, {}, false, 'low.noteOn'],
    ['off', false, { memory: 2 }, true, 'low.noteOff'],
    ['auto', true, { memory: 4, cores: 2 }, true, 'low.autoOn low.machine{"gb":4,"cores":2}'],
    ['auto', false, { memory: 16 }, false, 'low.autoOff low.machine{"gb":16,"cores":"?"}'],
    ['auto', false, {}, false, 'low.autoOff'],
  ] as const)('low-spec %s (on %s, %j, auto %s)', (choice, on, m, autoOn, note) => expect(lowSpecNote(choice, on, m, autoOn, t)).toBe(note));

  it('copies the details one to a line', () => {
    expect(detailsText({ version: '1.4.0', envName: 'Kelmhub', lang: 'hi', lowSpec: true, userAgent: 'UA' }, t).split('\n')).toEqual([
      'Kelm Studio 1.4.0',
      'set.platform: Kelmhub',
      'set.language: hi',
      'low.label: on',
      'UA',
    ]);
  });
});

describe('the error list', () => {
  it('is read, then cleared', () => {
    const read = errorsReducer(ERRORS_START, { kind: 'read', entries: [entry(1)] });
    expect(read).toEqual({ entries: [entry(1)], status: null });
    expect(errorsReducer(read, { kind: 'cleared', text: 'Cleared' })).toEqual({ entries: [], status: { ok: true, text: 'Cleared' } });
  });

  it('keeps its entries when clearing fails', () => {
    const read = errorsReducer(ERRORS_START, { kind: 'read', entries: [entry(1)] });
    expect(errorsReducer(read, { kind: 'failed', text: 'disk full' })).toEqual({ entries: [entry(1)], status: { ok: false, text: 'disk full' } });
  });
});

describe('the bug report', () => {
  const many = Array.from({ length: 25 }, (_, i) => entry(i));

  it('attaches at most twenty entries, and none when the person says not to', () => {
    const read = reportReducer(REPORT_START, { kind: 'read', entries: many });
    expect(reportEntries(REPORT_START)).toEqual([]);
    expect(reportEntries(read)).toEqual(many.slice(0, 20));
    expect(reportEntries(reportReducer(read, { kind: 'attach', on: false }))).toEqual([]);
  });

  it('says what copying did, then leaves the receipt', () => {
    let s = reportReducer(REPORT_START, { kind: 'copied', ok: false, text: 'not copied' });
    expect(s).toMatchObject({ said: { ok: false, text: 'not copied' }, receipt: '' });
    s = reportReducer(s, { kind: 'receipt', text: 'not copied' });
    expect(s).toMatchObject({ said: { ok: false, text: 'not copied' }, receipt: 'not copied', attach: true });
  });
});
