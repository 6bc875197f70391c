import { describe, expect, it } from 'vitest';
import { sampleJuries } from '../../../../src/modules/Office/juries/sampleJuries';
import { JURY_SAMPLE } from '../../../../src/modules/Office/sample/server';
import { arr, obj, type Json } from '../../../../src/modules/Office/model';

const call = (method: string, path: string, body: Json = {}, today = '2026-11-16') =>
  obj(sampleJuries(structuredClone(JURY_SAMPLE), method, path.split('/'), new URLSearchParams(path.split('?')[1] ?? ''), body, today, '2026-08-20 10:00:00')) ?? {};

describe('the sample server\'s juries', () => {
  it('plans a jury over two days with three panels, sends it and runs a panel\'s day', () => {
    localStorage.clear();
    const started = call('POST', 'terms/autumn-2026/batch/BDes 7th Sem/juries', { stage: 'P1', course: 'de-701', round: 'jury', days: 2 });
    const id = String(obj(started.jury)?.id);
    expect(obj(started.jury)?.days).toEqual(['2026-11-16', '2026-11-17']);
    const panels = [['Asha Menon'], ['Ravi Kulkarni'], ['Meera Iyer']].map((jurors) => ({ jurors, chair: jurors[0], roomKey: null }));
    let a = call('PUT', `juries/${id}`, { panels });
    expect(arr(a.panels)).toHaveLength(3);
    expect(arr<Json>(a.checks).map((c) => c.code)).toContain('room-none');
    const room = arr<Json>(a.checks).find((c) => c.code === 'room-none');
    a = call('POST', `juries/${id}/fix`, { id: obj(room?.fix)?.id });
    expect(a.hard).toBe(0);
    a = call('POST', `juries/${id}/send`);
    expect(obj(a.jury)?.state).toBe('sent');
    let day = call('GET', `juries/${id}/panels/1/day`);
    expect(day.today).toBe(true);
    expect(day.phase).toBe('ready');
    const first = day.next;
    day = call('POST', `juries/${id}/panels/1/live`, { action: 'start' });
    expect([day.phase, day.cur]).toEqual(['running', first]);
    day = call('POST', `juries/${id}/panels/1/live`, { action: 'next' });
    expect(arr<Json>(day.rows).find((r) => r.id === first)?.state).toBe('done');
  });
});
