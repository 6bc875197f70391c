import { beforeEach, describe, expect, it } from 'vitest';
import { lookAs, resetSample, sampleCall } from '../../../../src/modules/Office/sample/sample';
import { meetingOrder, perms } from '../../../../src/modules/Office/meetings/rules';

type J = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
const call = (method: string, path: string, body?: unknown) => sampleCall(method, path, body) as Promise<J>;

describe('the sample server answers the meetings screens', () => {
  beforeEach(() => {
    resetSample();
    lookAs('head');
  });

  it('lists the meetings with the server date, in an order the screen can use', async () => {
    const list = await call('GET', 'meetings');
    expect(list.today).toBe('2026-08-20');
    expect(meetingOrder(list.meetings, list.today).map((m: J) => m.label)).toEqual(['DFM 12', 'DFM 13', 'DFM 11', 'DFM 10']);
    expect(list.meetings.find((m: J) => m.label === 'DFM 12').stage).toBe('today');
  });

  it('takes a meeting from planning through held, minutes out and a correction taken in', async () => {
    const planned = await call('POST', 'meetings', { series: 1, day: '2026-08-20', from: '10:00', to: '11:00', roomKey: 'sem', call: '', book: true });
    const id = planned.meeting.id;
    await call('POST', `meetings/${id}/items`, { title: 'Studio keys', kind: 'decision', about: '' });
    let m = await call('GET', `meetings/${id}`);
    const item = m.items.find((i: J) => i.title === 'Studio keys');
    expect(perms(m, '2026-08-20')).toMatchObject({ held: true, notes: true });
    await call('PUT', `meetings/${id}/items/${item.id}`, { notes: 'Keys stay with the office.', decision: 'The office keeps the keys.', state: 'decided' });
    await call('POST', `meetings/${id}/held`, {});
    await call('POST', `meetings/${id}/minutes`, { ai: false });
    m = await call('GET', `meetings/${id}`);
    expect(m.minutes.lines.map((l: J) => l.words)).toEqual(['The office keeps the keys.']);
    await call('POST', `meetings/${id}/minutes/send`, {});
    lookAs('faculty');
    await call('POST', `meetings/${id}/corrections`, { line: m.minutes.lines[0].id, words: 'The office keeps the studio keys.' });
    lookAs('head');
    m = await call('GET', `meetings/${id}`);
    expect(m.meeting.minutes).toBe('out');
    await call('PUT', `meetings/${id}/corrections/${m.corrections[0].id}`, { take: true, words: 'The office keeps the studio keys.' });
    m = await call('GET', `meetings/${id}`);
    expect(m.minutes.lines[0]).toMatchObject({ words: 'The office keeps the studio keys.', state: 'corrected' });
  });

  it('keeps AI lines to check and refuses sending them out until checked', async () => {
    await call('PUT', 'committees/1/ai', { on: true });
    const id = 12;
    const m = await call('GET', `meetings/${id}`);
    const guest = m.items.find((i: J) => i.id === 122);
    await call('PUT', `meetings/${id}/items/${guest.id}`, { notes: 'Three guests asked.', decision: '' });
    await call('POST', `meetings/${id}/held`, {});
    const a = await call('POST', `meetings/${id}/minutes`, { ai: true });
    expect(a.ai.lines).toBe(1);
    await expect(call('POST', `meetings/${id}/minutes/send`, {})).rejects.toThrow(/AI line/);
  });
});
