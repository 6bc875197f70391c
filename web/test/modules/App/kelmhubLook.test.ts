import { beforeEach, describe, expect, it } from 'vitest';
import { navStore } from '../../../src/frame/kit3';
import { openTool } from '../../../src/modules/App/Frame';

beforeEach(() => localStorage.clear());

describe('the sidebar’s Kelmhub tool', () => {
  it.each([
    [null, { kind: 'kelmhub' }],
    ['new', { kind: 'kelmhub' }],
    ['classic', { kind: 'tool', id: 'kelmhub' }],
  ])('with the look %j opens %j', (look, view) => {
    if (look) localStorage.setItem('kelm-kelmhub-look', look);
    openTool('kelmhub');
    expect(navStore.get().view).toEqual(view);
  });

  it('opens every other tool in its tool view', () => {
    openTool('design');
    expect(navStore.get().view).toEqual({ kind: 'tool', id: 'design' });
  });
});
