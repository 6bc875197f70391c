import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { PageServices } from '../../../src/modules/notices/planner/PageServices';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

const pad = (n: number) => String(n).padStart(2, '0');

describe('the page services', () => {
  it('plan from the desk record they read when the studio holds no desk', async () => {
    const start = new Date(Date.now() + 5 * 60_000);
    const coming = [{ id: 'jury-1', kind: 'jury', date: `${start.getFullYear()}-${pad(start.getMonth() + 1)}-${pad(start.getDate())}`, time: `${pad(start.getHours())}:${pad(start.getMinutes())}`, course: 'd101', courseTitle: 'Design 101', title: 'Stool jury' }];
    const core = makeFakeCore((cmd, args) => (cmd === 'gateway' && String(args.path).startsWith('/v1/home') ? { today: '', coming } : null));
    setBridge(core.bridge);
    studioStore.set({ signedIn: true, desk: null, inbox: null });
    render(<PageServices />);
    await vi.waitFor(() => expect(core.named('notify_show')).toHaveLength(1));
    expect(core.named('notify_show')[0]).toMatchObject({ title: 'Stool jury' });
  });
});
