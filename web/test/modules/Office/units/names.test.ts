import { describe, expect, it } from 'vitest';
import { checkNames, namesBody, namesOf } from '../../../../src/modules/Office/units/names';

describe('the unit names form', () => {
  it.each([
    ['A', 'D', 'ofc.e.name-needed'],
    ['  A  ', 'D', 'ofc.e.name-needed'],
    ['Design', '   ', 'ofc.e.name-needed'],
    ['De', 'D', null],
  ])('name %j with short name %j gives %s', (name, short, problem) => {
    expect(checkNames({ name, short, kind: 'school', head: 'Dean' })).toBe(problem);
  });

  it('sends the names trimmed and keeps the unit’s other words beside the head’s title', () => {
    const unit = { slug: 'u', name: 'Old', short: 'O', kind: 'lab' as const, words: { head: 'Head', welcome: 'Hello' } };
    const f = { ...namesOf(unit), name: ' School of Design ', short: ' SoD ', head: 'Dean' };
    expect(namesBody(f, unit.words)).toEqual({ name: 'School of Design', short: 'SoD', kind: 'lab', words: { head: 'Dean', welcome: 'Hello' } });
    expect(namesOf({ slug: 'u', name: 'X' })).toEqual({ name: 'X', short: '', kind: 'department', head: 'Head' });
  });
});
