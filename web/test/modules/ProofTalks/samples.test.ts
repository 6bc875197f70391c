import { describe, expect, it } from 'vitest';
import { sampleBody, sampleReady, staffLoginOk, type SampleDraft } from '../../../src/modules/ProofTalks/rules';
import { checkinLines, readCheckinSummary } from '../../../src/frame/evidence';

const full: SampleDraft = {
  pack: 'demo-1',
  name: '  Chair of found wood ',
  anchor: { o1: { level: 'strong', reason: ' Clear reasons ' }, o2: { level: 'beginning', reason: 'No dead end' }, stray: { level: 'strong', reason: 'x' } },
};

describe('making a calibration sample from a demo pack', () => {
  it.each([
    ['complete', full, true],
    ['without a demo pack', { ...full, pack: '' }, false],
    ['with a two-letter name', { ...full, name: ' ab ' }, false],
    ['with an outcome without a level', { ...full, anchor: { ...full.anchor, o2: { level: '', reason: 'x' } } }, false],
    ['with an outcome without a reason', { ...full, anchor: { ...full.anchor, o2: { level: 'developing', reason: '  ' } } }, false],
    ['with a level that is no level', { ...full, anchor: { ...full.anchor, o1: { level: 'great', reason: 'x' } } }, false],
  ])('is ready only when %s is complete', (_name, draft, ready) => {
    expect(sampleReady(draft, ['o1', 'o2'])).toBe(ready);
  });

  it('posts the pack, the trimmed name and the anchors of the pack outcomes only', () => {
    expect(sampleBody(full, ['o1', 'o2'])).toEqual({
      pack: 'demo-1',
      name: 'Chair of found wood',
      anchor: { o1: { level: 'strong', reason: 'Clear reasons' }, o2: { level: 'beginning', reason: 'No dead end' } },
    });
  });

  it('needs a pack with outcomes', () => {
    expect(sampleReady(full, [])).toBe(false);
  });
});

describe('adding host staff', () => {
  it.each([
    ['ravi', true],
    [' r ', false],
    ['two words', false],
    ['x'.repeat(61), false],
  ])('%j is a user name: %s', (login, ok) => {
    expect(staffLoginOk(login)).toBe(ok);
  });
});

describe('the check-in summary in a pack view', () => {
  const say = (k: string, v?: Record<string, unknown>) => (v ? `${k}${JSON.stringify(v)}` : k);
  const sayN = (k: string, n: number, v?: Record<string, unknown>) => say(n === 1 ? `${k}1` : k, v);
  it('counts the held check-ins when the server lists them', () => {
    const s = readCheckinSummary([
      { mode: 'studio', talked: 'yes' },
      { mode: 'call', talked: 'partly', same: 'yes' },
      { mode: 'call', talked: 'yes', same: 'unsure' },
    ])!;
    expect(s).toEqual({ n: 3, studio: 1, same: { yes: 1, unsure: 1, no: 0 }, talked: { yes: 2, partly: 1, no: 0 } });
    expect(checkinLines(s, say, sayN)).toEqual(['pci.sum{"n":3,"studio":1}', 'pci.sameNot{"yes":1,"unsure":1,"no":0}', 'pci.talkedLine{"yes":2,"partly":1,"no":0}']);
  });

  it('reads the counts when the server gives them, and none without check-ins', () => {
    expect(readCheckinSummary({ n: 1, studio: 1, same: {}, talked: { yes: 1 } })).toEqual({ n: 1, studio: 1, same: { yes: 0, unsure: 0, no: 0 }, talked: { yes: 1, partly: 0, no: 0 } });
    expect(checkinLines(readCheckinSummary({ n: 1, studio: 1, talked: { yes: 1 } })!, say, sayN)[1]).toBe('pci.sameYes');
    expect(readCheckinSummary([])).toBeNull();
    expect(readCheckinSummary({ n: 0 })).toBeNull();
    expect(readCheckinSummary(null)).toBeNull();
  });
});
