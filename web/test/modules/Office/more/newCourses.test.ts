import { describe, expect, it } from 'vitest';
import { decisionBody, decisionRefusal, meetingLine, meetingNumber, meetingsOffered, stateWords, type Decision } from '../../../../src/modules/Office/more/newCourses';
import { committeeSentence, decisionRows, goesToKey } from '../../../../src/modules/Office/more/newCourses';

const today = '2026-08-20';

describe('new courses', () => {
  it('words each state with its committee and colour', () => {
    expect(stateWords({ state: 'waiting', committees: ['DUGC', 'DPGC'] })).toMatchObject({ key: 'om.nc.s.waiting', vars: { c: 'DUGC / DPGC' }, colour: 'pending' });
    expect(stateWords({ state: 'approved', code: 'DE 650', meeting: { committee: 'DUGC' } })).toMatchObject({ key: 'om.nc.s.approvedCode', colour: 'live' });
    expect(stateWords({ state: 'approved' }).key).toBe('om.nc.s.approved');
    expect(stateWords({ state: 'not_approved' }).colour).toBe('bad');
  });
  it('names the deciding meeting, else the next one', () => {
    const meetings = [
      { committee: 'DUGC', no: 4, day: '2026-07-01', held: true },
      { committee: 'DUGC', no: 5, day: '2026-09-02', onAgenda: true },
      { committee: 'DUGC', no: 6, day: '2026-10-02' },
    ];
    expect(meetingLine({ meeting: { committee: 'DUGC', no: 3, day: '2026-06-01' } }, today).key).toBe('om.nc.m.decided');
    expect(meetingLine({ meetings }, today)).toEqual({ key: 'om.nc.m.on', vars: { c: 'DUGC', no: 5, day: '2026-09-02' } });
    expect(meetingLine({ meetings: [meetings[2]] }, today).vars.no).toBe(6);
    expect(meetingLine({ meetings: [meetings[0]], committees: ['DUGC'] }, today).key).toBe('om.nc.m.none');
    expect(meetingsOffered([...meetings, { committee: 'DPGC', no: 1 }], 'DUGC').map((m) => m.no)).toEqual([5, 4, 6]);
  });
  it('keeps only the digits of a typed meeting number, six at most', () => {
    expect(meetingNumber('12a')).toBe('12');
    expect(meetingNumber('1234567')).toBe('123456');
  });
  it('refuses a decision in order', () => {
    const d: Decision = { committee: '', outcome: '', meeting: null, no: '', day: '', note: '' };
    expect(decisionRefusal(d, today)).toBe('om.nc.d.whichCommittee');
    expect(decisionRefusal({ ...d, committee: 'DUGC' }, today)).toBe('om.nc.d.whatDecided');
    expect(decisionRefusal({ ...d, committee: 'DUGC', outcome: 'approved' }, today)).toBe('om.nc.d.pickMeeting');
    expect(decisionRefusal({ ...d, committee: 'DUGC', outcome: 'approved', no: '7', day: '2026-09-01' }, today)).toBe('om.nc.d.notHeld');
    const held = { ...d, committee: 'DUGC', outcome: 'returned' as const, no: '7', day: '2026-08-01' };
    expect(decisionRefusal(held, today)).toBe('om.nc.d.writeNote');
    expect(decisionRefusal({ ...held, note: 'Call 98765 43210' }, today)).toBe('om.nc.d.noContact');
    expect(decisionRefusal({ ...held, note: 'Call 98765 4321' }, today)).toBeNull();
    expect(decisionBody({ ...held, note: ' Fewer hours ' })).toEqual({ committee: 'DUGC', outcome: 'returned', no: 7, day: '2026-08-01', note: 'Fewer hours' });
    expect(decisionBody({ ...held, meeting: 'm5', note: '' })).toEqual({ committee: 'DUGC', outcome: 'returned', meeting: 'm5' });
  });
});

describe('a new course’s record and the decision dialog’s lines', () => {
  it('lists the decisions on record with their notes', () => {
    const rows = decisionRows({
      decisions: [
        { id: 1, committee: 'DUGC', no: 14, day: '2026-07-10', outcome: 'returned', by: 'Office Person', at: '2026-07-11 10:00:00', note: 'Say what the studio makes' },
        { id: 2, committee: 'DUGC', no: 15, day: '2026-08-07', outcome: 'approved', by: 'Office Person', at: '2026-08-08 09:00:00' },
        null,
      ],
    });
    expect(rows).toEqual([
      { vars: { c: 'DUGC', no: '14', day: '2026-07-10', by: 'Office Person', at: '2026-07-11 10:00:00' }, outcome: 'returned', note: 'Say what the studio makes' },
      { vars: { c: 'DUGC', no: '15', day: '2026-08-07', by: 'Office Person', at: '2026-08-08 09:00:00' }, outcome: 'approved', note: '' },
    ]);
    expect(decisionRows({})).toEqual([]);
  });
  it.each([
    [{ committee: 'confirm', committees: ['DUGC', 'DPGC'] }, 'os.nc.goesBoth', { key: 'os.nc.d.both', vars: {} }],
    [{ committee: 'DPGC', committees: ['DPGC'] }, 'om.nc.goesTo', { key: 'os.nc.d.one', vars: { c: 'DPGC' } }],
  ])('says which committee decides %j', (c, goes, sentence) => {
    expect(goesToKey(c)).toBe(goes);
    expect(committeeSentence(c)).toEqual(sentence);
  });
});
