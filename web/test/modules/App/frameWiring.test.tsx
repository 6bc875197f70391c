import { describe, expect, it } from 'vitest';
import { drawsOwnMenu } from '../../../src/frame/menu';
import { createPanels } from '../../../src/frame/panels';
import { toggleAside } from '../../../src/modules/App/AsidePanel';
import { serviceOf } from '../../../src/modules/App/ToolRoomRoute';

describe('the menu chrome', () => {
  it.each([
    ['desktop', false],
    ['web', false],
    ['other', true],
  ])('on a %s host the page draws its own menu button: %s', (kind, draws) => {
    expect(drawsOwnMenu(kind)).toBe(draws);
  });
});

describe('the aside panel', () => {
  it('opens and closes while signed in; signed out it only closes', () => {
    const p = createPanels(() => null);
    p.setEnv({ viewport: 1280 });
    toggleAside(false, p);
    expect(p.read('aside')).toBeNull();
    toggleAside(true, p);
    expect(p.read('aside')?.state).toBe('side');
    toggleAside(true, p);
    expect(p.read('aside')?.state).toBe('closed');
    toggleAside(true, p);
    toggleAside(false, p);
    expect(p.read('aside')?.state).toBe('closed');
  });
});

describe('the tool room route', () => {
  const state = {
    environment: 'e1',
    environments: [{ id: 'e1', name: 'Test', tools: [{ id: 'lessons', name: 'Lessons', start: 'https://lessons.kelmtest.ac.in/' }, { id: 'plain', name: 'Plain' }] }],
  };
  it.each([
    [{ kind: 'tool', id: 'lessons' }, { id: 'lessons', name: 'Lessons', home: 'https://lessons.kelmtest.ac.in/' }],
    [{ kind: 'tool', id: 'plain' }, { id: 'plain', name: 'Plain', home: undefined }],
    [{ kind: 'tool', id: 'gone' }, null],
    [{ kind: 'pkg', id: 'lessons' }, null],
  ])('%j is served by %j', (view, service) => {
    expect(serviceOf(view, state)).toEqual(service);
  });
});
