import { beforeEach, describe, expect, it } from 'vitest';
import { lookAs, resetSample, sampleCall } from '../../../../src/modules/Office/sample/sample';

describe('the sample server for My batch, Project rounds and Committees', () => {
  beforeEach(() => resetSample());

  it('lets the batch coordinator set rounds, which every batch table then shows, and takes them back', async () => {
    lookAs('coord');
    const list = (await sampleCall('GET', 'terms/autumn-2026/batch')) as { batches: { id: string }[] };
    expect(list.batches.map((b) => b.id)).toEqual(['BDes 3rd Sem']);
    const rounds = [{ kind: 'review', n: 1, starts: '2026-09-01', ends: null }];
    const put = (await sampleCall('PUT', 'terms/autumn-2026/batch/BDes%203rd%20Sem/rounds', { rounds })) as { undo: string };
    const page = (await sampleCall('GET', 'terms/autumn-2026/batch/BDes%203rd%20Sem')) as { rounds: unknown[] };
    expect(page.rounds).toEqual(rounds);
    lookAs('office');
    const all = (await sampleCall('GET', 'terms/autumn-2026/rounds')) as { set: number; of: number };
    expect([all.set, all.of]).toEqual([2, 4]);
    await sampleCall('POST', `undo/${put.undo}`, {});
    lookAs('coord');
    expect(((await sampleCall('GET', 'terms/autumn-2026/batch/BDes%203rd%20Sem')) as { rounds: unknown[] }).rounds).toEqual([]);
  });

  it('numbers panels as they are added', async () => {
    lookAs('coord');
    const a = (await sampleCall('POST', 'terms/autumn-2026/batch/BDes%203rd%20Sem/panels', { teachers: ['A', 'B', 'C'], students: 6 })) as { n: number };
    const b = (await sampleCall('POST', 'terms/autumn-2026/batch/BDes%203rd%20Sem/panels', { teachers: ['A', 'B', 'C'], students: 7 })) as { n: number };
    expect([a.n, b.n]).toEqual([1, 2]);
  });

  it('lets only the office add a series and set the next number', async () => {
    lookAs('coord');
    expect(((await sampleCall('GET', 'committees')) as { edit: boolean }).edit).toBe(false);
    await expect(sampleCall('PUT', 'committees/number', { next: 50 })).rejects.toThrow();
    lookAs('office');
    await sampleCall('POST', 'committees', { kind: 'discipline', name: 'BDes faculty', short: 'BDF', programme: 'BDes', notice: 3, cutoff: 2, fix: 7, seats: [{ pid: '2', seat: 'chair' }] });
    expect(await sampleCall('PUT', 'committees/number', { next: 50 })).toEqual({ nextNo: 50 });
    const cm = (await sampleCall('GET', 'committees')) as { series: { short: string; chairs: { name: string }[] }[]; nextNo: number };
    expect(cm.nextNo).toBe(50);
    expect(cm.series.find((s) => s.short === 'BDF')?.chairs).toEqual([{ name: 'Teacher Two' }]);
  });

  it('moves the course lists deadline, takes it away, and undo puts it back', async () => {
    lookAs('head');
    const due = async () => ((await sampleCall('GET', 'terms/autumn-2026/plan')) as { deadline: string | null }).deadline;
    expect(await due()).toBe('2026-08-28');
    await sampleCall('PUT', 'terms/autumn-2026/plan/deadline', { due: '2026-09-04' });
    expect(await due()).toBe('2026-09-04');
    const cleared = (await sampleCall('PUT', 'terms/autumn-2026/plan/deadline', { due: null })) as { undo: string };
    expect(await due()).toBeNull();
    await sampleCall('POST', `undo/${cleared.undo}`, {});
    expect(await due()).toBe('2026-09-04');
  });
});
