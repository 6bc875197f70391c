import { afterEach, describe, expect, it } from 'vitest';
import { easelView, paneAvailable, firstPane, linkSurface, parseArrangement, readArrangement, resetSketchSwitch, setSketchSwitchFromMe, toggledEaselView, withEaselView, writeArrangement, defaultArrangement } from '../../../src/frame/desk/arrangement';

afterEach(() => {
  resetSketchSwitch();
  localStorage.clear();
});

describe('the desk arrangement of a course room', () => {
  it('keeps known panes once and appends the missing ones in the default order', () => {
    expect(parseArrangement(JSON.stringify({ order: ['ai', 'ai', 'design', 'paint'] })).order).toEqual(['ai', 'design', 'lessons', 'kelmhub', 'sketch']);
  });

  it.each([
    [{ easelWidth: 2000 }, 'easelWidth', 1400],
    [{ easelWidth: 100 }, 'easelWidth', 460],
    [{ easelWidth: 'wide' }, 'easelWidth', 600],
    [{ easelWidth: 0 }, 'easelWidth', 600],
    [{ easelWidth: 900 }, 'easelWidth', 900],
    [{}, 'easelWidth', 600],
    [{ ratio: 0 }, 'ratio', 0.5],
    [{ ratio: 'half' }, 'ratio', 0.5],
    [{ ratio: 0.3 }, 'ratio', 0.3],
    [{ view: 'make' }, 'view', 'make'],
    [{ right: 'paint' }, 'right', null],
    [{ right: 'design' }, 'right', 'design'],
    [{ main: 7 }, 'main', null],
    [{ last: 'kelmhub' }, 'last', 'kelmhub'],
    [{ sideOff: 1 }, 'sideOff', false],
    [{ view: 'full' }, 'view', 'side'],
    [{ easel: 'yes' }, 'easel', false],
  ] as const)('reads %j with %s as %j', (stored, field, want) => {
    expect(parseArrangement(JSON.stringify(stored))[field]).toBe(want);
  });

  it.each([
    [['ai', 'ai', 'design', 'paint'], ['ai', 'design', 'lessons', 'kelmhub', 'sketch']],
    ['sketch', ['lessons', 'kelmhub', 'design', 'sketch', 'ai']],
    [[], ['lessons', 'kelmhub', 'design', 'sketch', 'ai']],
    [['sketch', 'lessons', 3, null], ['sketch', 'lessons', 'kelmhub', 'design', 'ai']],
  ])('reads the order %j as %j', (order, want) => {
    expect(parseArrangement(JSON.stringify({ order })).order).toEqual(want);
  });

  it.each([
    [{ staff: false }, { ai: false, sketch: true }],
    [{ staff: true, tools: { sketch: 'https://sketch.example' } }, { ai: true, sketch: true }],
    [{ tools: { sketch: '   ' } }, { ai: true, sketch: false }],
    [{ tools: { sketch: null } }, { ai: true, sketch: false }],
    [{ tools: { other: 'x' } }, { ai: true, sketch: true }],
    [{ tools: 'sketch' }, { ai: true, sketch: true }],
    [null, { ai: true, sketch: true }],
  ])('the person record %j offers %j', (answer, want) => {
    setSketchSwitchFromMe(answer);
    expect({ ai: paneAvailable('ai'), sketch: paneAvailable('sketch') }).toEqual(want);
    expect(paneAvailable('lessons')).toBe(true);
  });

  it('keeps the sketch switch when a later record says nothing of it, and turns it on at reset', () => {
    setSketchSwitchFromMe({ tools: { sketch: '' } });
    setSketchSwitchFromMe({ staff: true });
    expect(paneAvailable('sketch')).toBe(false);
    resetSketchSwitch();
    expect(paneAvailable('sketch')).toBe(true);
  });

  it.each([
    ['sketch', true, 'sketch'],
    ['sketch', false, 'lessons'],
    ['ai', true, 'ai'],
    ['kelmhub', true, 'lessons'],
    ['paint', true, 'lessons'],
    [null, true, 'lessons'],
  ] as const)('a room last on %s (sketch switch %s) opens on %s', (last, sketch, want) => {
    setSketchSwitchFromMe({ tools: { sketch: sketch ? 'on' : '' } });
    expect(firstPane(last)).toBe(want);
  });

  it('gives the default for unreadable text', () => {
    expect(parseArrangement('{')).toEqual(defaultArrangement());
    expect(parseArrangement('[1]')).toEqual(defaultArrangement());
  });

  it('drops a pane the person cannot have now', () => {
    const text = JSON.stringify({ right: 'sketch', main: 'ai' });
    setSketchSwitchFromMe({ staff: false, tools: { sketch: '  ' } });
    expect(parseArrangement(text).right).toBeNull();
    expect(parseArrangement(text).main).toBeNull();
    setSketchSwitchFromMe({ tools: {} }); // no member: the switch stays off
    expect(parseArrangement(text).right).toBeNull();
    setSketchSwitchFromMe({ tools: { sketch: 'https://sketch' } });
    expect(parseArrangement(text).right).toBe('sketch');
  });

  it('is saved and restored per environment and room', () => {
    writeArrangement('production', 'intro', { ...defaultArrangement(), easel: true, view: 'make', easelWidth: 720 });
    expect(readArrangement('production', 'intro')).toMatchObject({ easel: true, view: 'make', easelWidth: 720 });
    expect(readArrangement('other', 'intro')).toEqual(defaultArrangement());
  });

  it('chooses the first pane, Easel views and link surfaces', () => {
    expect(firstPane('kelmhub')).toBe('lessons');
    expect(firstPane('design')).toBe('design');
    const a = defaultArrangement();
    expect(easelView(a, false)).toBe('watch');
    expect(easelView(withEaselView(a, 'side'), true)).toBe('make');
    expect(toggledEaselView(a, false)).toBe('side');
    expect(linkSurface('markup', null)).toBe('sketch');
    expect(linkSurface('markup', 'lessons')).toBe('sketch');
    setSketchSwitchFromMe({ staff: false, tools: { sketch: '' } });
    expect(linkSurface('markup', null)).toBe('easel');
    expect(linkSurface('open', 'ai')).toBe('easel');
    expect(linkSurface('open', 'other')).toBe('other');
  });
});
