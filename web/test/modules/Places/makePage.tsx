// Make drawn on a fake core for one person with one course, Form, on an environment that has Kelmhub: the page's
// own reads answer empty unless `answer` gives something other than null.
import { render } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { Make } from '../../../src/modules/Places';
import { makeFakeCore } from '../../frame/fakeCore';

export function renderMake(answer: (cmd: string, args: Record<string, unknown>) => unknown = () => null) {
  const core = makeFakeCore((cmd, args) => {
    const a = answer(cmd, args);
    if (a !== null) return a;
    if (cmd === 'project_versions') return { versions: [] };
    if (cmd === 'gateway' && args.path === '/v1/pins') return { mine: [] };
    return null;
  });
  setBridge(core.bridge);
  studioStore.set({
    courses: [{ slug: 'form', title: 'Form' }],
    inbox: { items: [] },
    lib: { items: [], pins: [] },
    libOff: false,
    myUser: 'sam',
    state: { environment: 'production', environments: [{ id: 'production', tools: [{ id: 'kelmhub', name: 'Kelmhub' }] }] },
  });
  navStore.set({ view: { kind: 'place', id: 'make' } });
  render(<Make />);
  return core;
}
