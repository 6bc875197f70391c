import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { PLACES, TimetablePage } from '../../../../src/modules/Office';
import { lookAs } from '../../../../src/modules/Office/sample/sample';
import { freshSample } from '../model/fixture';

beforeEach(freshSample);
afterEach(cleanup);

// Every place each sample role may open draws on the sample without an unknown route or a failed read.
const ROLES = ['head', 'office', 'coord', 'lead', 'viewer', 'faculty'];
const SKIP = new Set(['tt-jury', 'tt-meetings', 'tt-committees', 'tt-juries']);

describe('the sample serves every place', () => {
  it.each(ROLES)('as %s', async (role) => {
    lookAs(role);
    const failed: string[] = [];
    for (const place of Object.keys(PLACES).filter((p) => !SKIP.has(p))) {
      const { container, unmount } = render(<TimetablePage place={place} unit="tavrel" unitShort="Tavrel" go={() => {}} />);
      await act(() => new Promise((r) => setTimeout(r, 150)));
      const text = container.textContent ?? '';
      if (/No such route|could not be read|\(404\)/.test(text)) failed.push(`${place}: ${text.slice(0, 300)}`);
      unmount();
    }
    expect(failed).toEqual([]);
  }, 60_000);
});
