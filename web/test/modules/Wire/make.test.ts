import { describe, expect, it } from 'vitest';
import { canDraft, draftWords, emailLooksRight, formChanged, formOf, makeButtons, newForm, newInvitation, splitThings, thingFields } from '../../../src/modules/Wire/make';
import { readThing } from '../../../src/frame/wire/thing';

describe('the making form', () => {
  it('sends community 0 when the seated juror was unticked', () => {
    const f = { ...newForm('jury'), title: 'Crit', jurors: [4, 7], community: 7 };
    expect(thingFields(f).community).toBe(7);
    expect(thingFields({ ...f, jurors: [4] }).community).toBe(0);
  });

  it('drops rubric rows with a blank criterion, so a lone empty row sends none', () => {
    const f = newForm('brief');
    expect(f.rubric).toHaveLength(1);
    expect(thingFields(f).rubric).toEqual([]);
    const rows = [{ criterion: 'Form', strong: 'a', developing: 'b', beginning: 'c' }, { criterion: '  ', strong: 'x', developing: '', beginning: '' }];
    expect(thingFields({ ...f, rubric: rows }).rubric).toEqual([rows[0]]);
  });

  it.each([
    ['2027-01-15', '14:30', '2027-01-15 14:30'],
    ['2027-01-15', '', '2027-01-15'],
    ['', '10:00', ''],
  ])('date %j with time %j sends due %j', (date, time, due) => {
    expect(thingFields({ ...newForm('brief'), date, time }).due).toBe(due);
  });

  it('starts a jury at 10:00 and other kinds without a time; a brief is a team brief', () => {
    expect(newForm('jury').time).toBe('10:00');
    expect(newForm('brief').time).toBe('');
    expect(newForm('brief').team).toBe(true);
    expect(newForm('brief').blind).toBe(false);
  });

  it('cuts fields to their lengths and marks only notices as drafted by the AI', () => {
    const f = { ...newForm('labjob'), title: 't'.repeat(250), machine: 'm'.repeat(90), quantity: 'q'.repeat(70), ai: true };
    const sent = thingFields(f);
    expect([String(sent.title).length, String(sent.machine).length, String(sent.quantity).length, sent.ai]).toEqual([200, 80, 60, false]);
  });

  it('reads a draft back into the form, and counts only title and body as unsaved changes', () => {
    const thing = readThing({ id: 9, kind: 'brief', title: 'Chair', body: 'Make one', data: { due: '2027-02-01 09:00', team: false, rubric: [{ criterion: 'Joints' }], jurors: [3] } })!;
    const f = formOf(thing);
    expect([f.date, f.time, f.team, f.rubric[0]?.criterion, f.jurors]).toEqual(['2027-02-01', '09:00', false, 'Joints', [3]]);
    expect(formChanged({ ...f, place: 'Hall' }, f)).toBe(false);
    expect(formChanged({ ...f, body: 'Make two' }, f)).toBe(true);
  });

  it('needs three characters for the AI draft, trimmed and cut at 1500', () => {
    expect(canDraft('  ab  ')).toBe(false);
    expect(canDraft(' abc ')).toBe(true);
    expect(draftWords('x'.repeat(1600))).toHaveLength(1500);
  });
});

describe('invitations', () => {
  it.each([
    ['ana@school.in', true],
    ['ana@school', false],
    ['ana @school.in', false],
    ['@school.in', false],
    ['ana@.in', false],
  ])('%j looks like an e-mail address: %j', (email, ok) => {
    expect(emailLooksRight(email)).toBe(ok);
  });

  it('preselects a juror and ends thirty days from today', () => {
    const i = newInvitation(new Date(2027, 0, 20));
    expect([i.role, i.ends]).toEqual(['juror', '2027-02-19']);
  });
});

describe('the course wire', () => {
  it('keeps open, waiting, accepted, ready and draft things going on, the rest closed, in order', () => {
    const things = ['draft', 'closed', 'open', 'returned', 'ready', 'waiting', 'accepted'].map((state, id) => ({ id, state }));
    const { going, closed } = splitThings(things);
    expect(going.map((t) => t.id)).toEqual([0, 2, 4, 5, 6]);
    expect(closed.map((t) => t.id)).toEqual([1, 3]);
  });

  it.each([
    ['teacher', ['notice', 'brief', 'jury', 'invite', 'fieldtrial', 'labjob']],
    ['student', ['labjob']],
    ['ta', ['labjob']],
    ['juror', []],
  ])('a %s gets the make buttons %j', (role, buttons) => {
    expect(makeButtons(role)).toEqual(buttons);
  });
});
