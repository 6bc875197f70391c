import { describe, expect, it } from 'vitest';
import { bodyExtras, keepHandin, offerHandin, offeredHandin, ownerLine, readThing, waitingReplies } from '../../../src/frame/wire/thing';
import { inboxCourses, labJobs, readInbox } from '../../../src/modules/Wire/inbox';
import { formContext } from '../../../src/frame/bar/formBar';

const thing = (r: Record<string, unknown>) => readThing({ id: 5, title: 'T', ...r })!;

describe('a thing page’s extra lines', () => {
  it.each<[string, Record<string, unknown>, string[]]>([
    ['a lab job', { kind: 'labjob', data: { machine: 'Laser', material: 'Ply 4 mm', quantity: '2 sheets' } }, ['Laser · Ply 4 mm · 2 sheets']],
    ['a jury', { kind: 'jury', data: { place: 'Room 4', jurorNames: ['Asha', 'Mira'], communityName: 'Mira' } }, ['Room 4', 'Jurors: Asha, Mira', 'Mira sits on the community seat']],
    ['a blind brief', { kind: 'brief', data: { blind: true } }, ['Blind brief: names are hidden for the first look.']],
    ['a declined approval', { kind: 'approval', data: { declined: 'Too late' } }, ['Declined: Too late']],
    ['a message', { kind: 'message', data: { toNames: 'Ravi', about: 'Boards' } }, ['To Ravi', 'About Boards']],
    ['a notice', { kind: 'notice', data: {} }, []],
  ])('%s', (_n, r, lines) => {
    expect(bodyExtras(thing(r))).toEqual(lines);
  });

  it('names to whom a returned hand-in went', () => {
    expect(ownerLine(thing({ kind: 'handin', state: 'returned', owner: 'Ravi' }))).toBe('Returned to Ravi');
    expect(ownerLine(thing({ kind: 'handin', state: 'returned', owner: 'Sam', mine: true }))).toBe('Returned to you');
    expect(ownerLine(thing({ kind: 'handin', state: 'open', owner: 'Ravi' }))).toBe('Ravi');
  });

  it('lists the person’s replies to this thing still in the outbox with their state', () => {
    const items = [
      { id: 'a', to: 'reply', text: 'one', body: { course: 'd', thing: 5 }, due: 0 },
      { id: 'b', to: 'reply', text: 'two', body: { course: 'd', thing: 5 }, state: 'sending', due: 0 },
      { id: 'c', to: 'reply', text: 'three', body: { course: 'd', thing: '5' }, error: 'offline', due: 0 },
      { id: 'd', to: 'reply', text: 'other', body: { course: 'd', thing: 6 }, due: 0 },
      { id: 'e', to: 'announce', text: 'x', body: { course: 'd', thing: 5 }, due: 0 },
    ];
    expect(waitingReplies(items, 'd', 5).map((r) => [r.id, r.state])).toEqual([['a', 'leaving'], ['b', 'sending'], ['c', 'error']]);
  });

  it('keeps files and a note left for a brief until the form holds nothing (handed in or emptied)', () => {
    const f = new File(['x'], 'a.pdf');
    offerHandin('d', 7, Array.from({ length: 14 }, () => f), 'note');
    expect(offeredHandin('d', 7)?.files).toHaveLength(12);
    expect(offeredHandin('d', 7)?.note).toBe('note');
    keepHandin('d', 7, [], 'only a note');
    expect(offeredHandin('d', 7)).toEqual({ files: [], note: 'only a note' });
    keepHandin('d', 7, [], ' ');
    expect(offeredHandin('d', 7)).toBeNull();
  });
});

describe('the inbox’s more view', () => {
  it('offers at most 8 course buttons from the items, then the guest courses; the picker has every course', () => {
    const items = Array.from({ length: 9 }, (_, i) => ({ id: i, course: `c${i}`, courseTitle: `C${i}` }));
    const inbox = readInbox({ items, guestCourses: [{ slug: 'g', title: 'G', role: 'lab' }] });
    const got = inboxCourses(inbox.items, inbox.guestCourses, [{ slug: 'c0', title: 'Course 0', teaching: true }]);
    expect(got.buttons).toHaveLength(8);
    expect(got.buttons[0]!.title).toBe('Course 0');
    expect(got.all.map((c) => [c.slug, c.role, c.roleName])).toEqual([['c0', 'teacher', ''], ['g', 'lab', 'Lab staff']]);
  });

  it('reads the lab’s open jobs and leaves out closed and collected ones', () => {
    const jobs = labJobs({
      jobs: [
        { id: 1, course: 'd', title: 'Cut', state: 'open', stateName: 'Open', owner: 'Ravi', data: { machine: 'Laser' }, dueText: 'Fri 18 Dec' },
        { id: 2, course: 'd', title: 'Old', state: 'collected' },
        { id: 3, title: 'No course' },
      ],
    });
    expect(jobs.map((j) => [j.id, j.machine, j.needed])).toEqual([[1, 'Laser', 'Fri 18 Dec']]);
  });
});

describe('a form’s text written in the studio bar', () => {
  it('is handed to the form trimmed and cut to the field’s limit, with a receipt naming the field', async () => {
    let got = '';
    const ctx = formContext('invite-note', 'wire.i.note', (w) => (got = w), 5);
    expect(ctx.toDefault).toBe('invite-note');
    const r = await ctx.send!['invite-note']!('  abcdefgh ', ctx.to![0] as never, null);
    expect(got).toBe('abcde');
    expect(r!.t).toMatch(/^In the form: /);
  });
});
