import { describe, expect, it } from 'vitest';
import { bugErrors, charCount, inviteErrors, inviteRole, newsErrors, witnessErrors, witnessState } from '../../../src/modules/CoursePages/people.rules';
import { howGiven, shownAnswer } from '../../../src/modules/You/consentRules';
import { sealedAt } from '../../../src/modules/App/SealedScreen';

describe('the checks before a page sends anything', () => {
  it.each<[string, boolean, boolean, string, string | null]>([
    ['an invitation that is not a reviewer\'s needs nothing', false, false, '', null],
    ['a reviewer must tick the compact', true, false, 'none', 'wp1.compactTick'],
    ['a reviewer must write the conflicts', true, true, '   ', 'wp1.compactConflicts'],
    ['a reviewer with both may accept', true, true, 'none', null],
  ])('%s', (_n, reviewer, agree, conflicts, want) => {
    expect(inviteErrors(reviewer, agree, conflicts)).toBe(want);
  });

  it('reads an unknown role as a guest', () => {
    expect(inviteRole('juror')).toBe('juror');
    expect(inviteRole('dean')).toBe('guest');
    expect(inviteRole(undefined)).toBe('guest');
  });

  const forty = 'अ'.repeat(40);
  it.each<[string, string, string, string, boolean, string | null]>([
    ['both choices first', '', 'once', forty, true, 'wp1.witnessHow'],
    ['then 40 characters after trimming', 'mentor', 'once', ` ${'a'.repeat(39)} `, true, 'wp1.witnessShort'],
    ['counted as characters, not bytes or units', 'mentor', 'once', forty, false, 'wp1.witnessTick'],
    ['then the tick', 'mentor', 'few', 'b'.repeat(40), false, 'wp1.witnessTick'],
    ['all given', 'craft', 'regular', 'c'.repeat(40), true, null],
  ])('a witness statement: %s', (_n, relation, often, text, agree, want) => {
    expect(witnessErrors(relation, often, text, agree)).toBe(want);
  });

  it('counts characters as a person does', () => {
    expect(charCount('😀😀')).toBe(2);
    expect(witnessErrors('mentor', 'once', '😀'.repeat(40), true)).toBeNull();
  });

  it('reads the witness state, anything else as nothing asked', () => {
    expect(witnessState('given')).toBe('given');
    expect(witnessState('lost')).toBe('nothing');
  });

  it.each<[string, string | null]>([
    ['crash', 'wp1.bugShort'],
    ['   it crashed   ', null],
  ])('a bug report of %j', (what, want) => {
    expect(bugErrors(what)).toBe(want);
  });

  it('news for the testers needs 10 characters', () => {
    expect(newsErrors(' short ')).toBe('wp1.newsShort');
    expect(newsErrors('Round two is open')).toBeNull();
  });
});

describe('My consents words', () => {
  it.each<[string, string]>([
    ['yes', 'yes'],
    ['yesn', 'yesn'],
    ['no', 'no'],
    ['wd', 'wd'],
    ['maybe', 'wd'],
  ])('the answer %s reads as %s', (answer, want) => {
    expect(shownAnswer(answer)).toBe(want);
  });

  it.each<[string, string | null]>([
    ['Kelm Studio desktop app', 'inApp'],
    ['on the website', 'onSite'],
    ['by letter', null],
  ])('given %j', (how, want) => {
    expect(howGiven(how)).toBe(want);
  });
});

describe('the sealed system\'s address line', () => {
  it.each<[unknown, string | null]>([
    [['erp', 'https://erp.example.ac.in/fees'], 'https://erp.example.ac.in/fees'],
    [['other', 'https://x.example/'], null],
    [{ id: 'erp', url: 'https://erp.example.ac.in/' }, null],
    [['erp'], null],
    [['erp', 42], null],
  ])('follows %j', (payload, want) => {
    expect(sealedAt(payload, 'erp')).toBe(want);
  });
});
