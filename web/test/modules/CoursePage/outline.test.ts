import { describe, expect, it } from 'vitest';
import { applyOps, dropOps, htmlText, lineDiff, readHistory, readOutline, renameOps, stepOps, lessonNumbers, didKey, type OutlineSection } from '../../../src/modules/CoursePage/outline';

function course(...sizes: number[]): OutlineSection[] {
  let n = 0;
  return sizes.map((size, s) => ({
    id: `s${s + 1}`,
    title: `Section ${s + 1}`,
    order: s + 1,
    status: 'publish',
    lessons: Array.from({ length: size }, (_, i) => ({ id: `l${++n}`, title: `Lesson ${n}`, order: i + 1, status: 'draft', quiz: false })),
  }));
}

const ids = (o: OutlineSection[]) => o.map((s) => `${s.id}:${s.lessons.map((l) => l.id).join(',')}`);

describe('the outline as read', () => {
  it('sorts sections and lessons by their order and numbers lessons across the course', () => {
    const o = readOutline({
      outline: [
        { id: 'b', title: 'B', order: 2, lessons: [{ id: 'x', order: 2 }, { id: 'y', order: 1, quiz: true }] },
        { id: 'a', title: 'A', order: 1, lessons: [{ id: 'z', order: 1 }] },
      ],
      bin: [{ id: 'q', title: 'Old', kind: 'lesson' }],
    });
    expect(ids(o.outline)).toEqual(['a:z', 'b:y,x']);
    expect([...lessonNumbers(o.outline)]).toEqual([['z', 1], ['y', 2], ['x', 3]]);
    expect(o.outline[1]!.lessons[0]!.quiz).toBe(true);
  });
});

describe('renaming', () => {
  it.each([
    ['Lesson 1', 'Lesson 1', []],
    ['Lesson 1', '   ', []],
    ['Lesson 1', '  Lines  ', [{ op: 'rename', id: 'l1', title: 'Lines' }]],
    ['Lesson 1', 'x'.repeat(250), [{ op: 'rename', id: 'l1', title: 'x'.repeat(200) }]],
  ])('from %j typed %j sends %j', (was, typed, ops) => {
    expect(renameOps(was, 'l1', typed)).toEqual(ops);
  });
});

describe('moving', () => {
  it('dragging the third lesson onto the first of its section places only the lessons whose order changed', () => {
    const o = course(4, 2);
    const ops = dropOps(o, { kind: 'lesson', id: 'l3' }, { kind: 'lesson', id: 'l1' });
    expect(ops).toEqual([
      { op: 'place', id: 'l3', section: 's1', order: 1 },
      { op: 'place', id: 'l1', section: 's1', order: 2 },
      { op: 'place', id: 'l2', section: 's1', order: 3 },
    ]);
    expect(ids(applyOps({ outline: o, bin: [] }, ops).outline)).toEqual(['s1:l3,l1,l2,l4', 's2:l5,l6']);
  });

  it('a lesson dropped on a section goes to its end; the source section closes up', () => {
    const o = course(3, 2);
    const ops = dropOps(o, { kind: 'lesson', id: 'l1' }, { kind: 'section', id: 's2' });
    expect(ops).toEqual([
      { op: 'place', id: 'l2', section: 's1', order: 1 },
      { op: 'place', id: 'l3', section: 's1', order: 2 },
      { op: 'place', id: 'l1', section: 's2', order: 3 },
    ]);
    expect(ids(applyOps({ outline: o, bin: [] }, ops).outline)).toEqual(['s1:l2,l3', 's2:l4,l5,l1']);
  });

  it('a section dropped on another takes its place; one order op per section that moved', () => {
    const o = course(1, 1, 1, 1);
    const ops = dropOps(o, { kind: 'section', id: 's4' }, { kind: 'section', id: 's2' });
    expect(ops).toEqual([
      { op: 'order', id: 's4', order: 2 },
      { op: 'order', id: 's2', order: 3 },
      { op: 'order', id: 's3', order: 4 },
    ]);
    expect(ids(applyOps({ outline: o, bin: [] }, ops).outline).map((x) => x.split(':')[0])).toEqual(['s1', 's4', 's2', 's3']);
  });

  it.each([
    ['first lesson up goes to the end of the previous section', 'l3', true, ['s1:l1,l2,l3', 's2:l4']],
    ['last lesson down goes to the start of the next section', 'l2', false, ['s1:l1', 's2:l2,l3,l4']],
    ['a lesson inside its section swaps with its neighbour', 'l1', false, ['s1:l2,l1', 's2:l3,l4']],
  ])('%s', (_, id, up, after) => {
    const o = course(2, 2);
    expect(ids(applyOps({ outline: o, bin: [] }, stepOps(o, { kind: 'lesson', id: id as string }, up as boolean)).outline)).toEqual(after);
  });

  it('nothing moves up from the very first place or down from the very last', () => {
    const o = course(2, 2);
    expect(stepOps(o, { kind: 'lesson', id: 'l1' }, true)).toEqual([]);
    expect(stepOps(o, { kind: 'lesson', id: 'l4' }, false)).toEqual([]);
    expect(stepOps(o, { kind: 'section', id: 's1' }, true)).toEqual([]);
  });

  it('the message follows the first op', () => {
    expect(didKey([{ op: 'order', id: 's1', order: 2 }])).toBe('csx.did.move');
    expect(didKey([{ op: 'trash', id: 's1' }])).toBe('csx.did.trash');
  });

  it('adding, trashing and bringing back change the copy as the server will', () => {
    let o = applyOps({ outline: course(1), bin: [] }, [{ op: 'section', title: 'New' }]);
    expect(o.outline.map((s) => s.title)).toEqual(['Section 1', 'New']);
    o = applyOps(o, [{ op: 'trash', id: 'l1' }]);
    expect(o.bin).toEqual([{ id: 'l1', title: 'Lesson 1', kind: 'lesson' }]);
    expect(o.outline[0]!.lessons).toEqual([]);
    expect(applyOps(o, [{ op: 'untrash', id: 'l1' }]).bin).toEqual([]);
  });
});

describe('history', () => {
  it('shows versions newest first, who on behalf of whom, and dates in the message as local dates', () => {
    const v = readHistory(
      {
        versions: [
          { sha: 'a', at: '2027-01-01T10:00:00Z', author: 'tara', message: 'First' },
          { sha: 'b', at: '2027-01-03T10:00:00Z', authorName: 'Asha', onBehalf: 'Ravi', message: 'Moved the crit to 2027-02-08\nmore' },
          { sha: 'c', at: '2027-01-02T10:00:00Z', message: 'x'.repeat(200) },
        ],
      },
      (iso) => `<${iso}>`,
    );
    expect(v.map((x) => x.sha)).toEqual(['b', 'c', 'a']);
    expect(v[0]!.who).toBe('Ravi (Asha)');
    expect(v[0]!.what).toBe('Moved the crit to <2027-02-08>');
    expect(v[1]!.who).toBe('?');
    expect(v[1]!.what).toHaveLength(160);
  });

  it('reduces HTML to lines of text', () => {
    expect(htmlText('<style>p{}</style><h2>Lines</h2><p>Weight&nbsp;&amp; <b>tone</b><br>next</p><script>x()</script><ul><li>a &lt;b&gt; &#39;c&#39;</li></ul>')).toEqual([
      'Lines',
      'Weight & tone',
      'next',
      "a <b> 'c'",
    ]);
  });

  it('diffs lines, striking what is gone and marking what is new', () => {
    expect(lineDiff(['a', 'b', 'c'], ['a', 'c', 'd'])).toEqual([
      { kind: 'same', text: 'a' },
      { kind: 'gone', text: 'b' },
      { kind: 'same', text: 'c' },
      { kind: 'new', text: 'd' },
    ]);
  });

  it('compares only the first 400 lines of each side', () => {
    const was = Array.from({ length: 500 }, (_, i) => `line ${i}`);
    const now = [...was.slice(0, 450), 'changed', ...was.slice(451)];
    const d = lineDiff(was, now);
    expect(d).toHaveLength(400);
    expect(d.every((x) => x.kind === 'same')).toBe(true);
  });
});
