import { describe, expect, it } from 'vitest';
import { evidenceCourses, nextDue, ownProjects, projectsLine } from '../../../src/modules/Places/studio';
import type { ComingItem } from '../../../src/frame/desk';

const due = (id: string, date: string, time: string, kind = 'due'): ComingItem => ({ id, date, time, kind, course: 'c', courseTitle: 'C', title: id }) as ComingItem;

describe('My studio', () => {
  it('keeps the projects not from GitHub, at most eight, and names the first two on the tile', () => {
    const projects = [
      { owner: 'me', name: 'chair', kind: 'own', updated: '2 days ago' },
      { owner: 'gh', name: 'fork', kind: 'github' },
      { owner: 'me', name: 'lamp', kind: 'team' },
      { owner: 'me', name: '', kind: 'own' },
      ...Array.from({ length: 10 }, (_, i) => ({ owner: 'me', name: `p${i}`, kind: 'own' })),
    ];
    const kept = ownProjects({ projects });
    expect(kept).toHaveLength(8);
    expect(kept[0]).toEqual({ owner: 'me', name: 'chair', kind: 'own', updated: '2 days ago' });
    expect(kept.some((p) => p.kind === 'github')).toBe(false);
    expect(projectsLine(kept)).toBe('chair, lamp');
    expect(projectsLine([])).toBeNull();
    expect(ownProjects(null)).toEqual([]);
  });

  it('finds the next hand-in from today on, by date and time, an all-day one last that day', () => {
    const coming = [due('old', '2027-02-09', '10:00'), due('crit', '2027-02-10', '08:00', 'crit'), due('allday', '2027-02-10', ''), due('noon', '2027-02-10', '12:00')];
    expect(nextDue(coming, '2027-02-10')?.id).toBe('noon');
    expect(nextDue(coming.slice(0, 2), '2027-02-10')).toBeNull();
  });

  it('lists an evidence pack only for courses whose proof of making has the person as a student', () => {
    expect(evidenceCourses([{ slug: 'a' }, { slug: 'b' }], new Set(['b'])).map((c) => c.slug)).toEqual(['b']);
  });
});
