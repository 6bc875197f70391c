import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { TimetablePage } from '../../../../src/modules/Office';
import { $ } from '../../../../src/modules/Office/model/client';
import { lookAs } from '../../../../src/modules/Office/sample/sample';
import { freshSample } from '../model/fixture';

const T = 'autumn-2026';

function narrowWindow(on: boolean) {
  vi.stubGlobal('matchMedia', (q: string) => ({ matches: on && q.includes('max-width'), media: q, addEventListener() {}, removeEventListener() {} }));
}

beforeEach(() => {
  freshSample();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the board on a narrow window', () => {
  it('reads one batch down the weeks with its first clash, or one week across the batches, and selects a course', async () => {
    narrowWindow(true);
    lookAs('coord');
    render(<TimetablePage place="tt-board" unit="tavrel" unitShort="Tavrel" go={() => {}} />);
    await waitFor(() => expect(document.querySelector('[data-narrow="batch"]')).not.toBeNull(), { timeout: 10_000 });
    const chooser = document.querySelector<HTMLSelectElement>('[data-narrow-batch]')!;
    // The coordinator's own batch comes first, named as theirs.
    expect(chooser.options[0]!.textContent).toMatch(/^My batch: /);
    expect(screen.getByText(/· weeks run down the page\.$/)).toBeTruthy();
    const rows = [...document.querySelectorAll('.tt-narrow-list li')].map((li) => li.textContent ?? '');
    expect(rows[0]).toMatch(/^W1–2 /);
    fireEvent.change(chooser, { target: { value: 'BDes 1st Sem' } });
    await waitFor(() => expect(document.querySelector('[data-narrow-off="o1"]')).not.toBeNull());
    // The sample's open hard clash shows as a tag on its batch's stretch.
    const tagged = [...chooser.options].map((o) => o.value).filter((v) => {
      fireEvent.change(chooser, { target: { value: v } });
      return document.querySelector('.tt-narrow-list .tt-tag.is-bad') !== null;
    });
    expect(tagged.length).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole('radio', { name: 'One week' }));
    await waitFor(() => expect(document.querySelector('[data-narrow="week"]')).not.toBeNull());
    expect(screen.getByText(/^Week 3 /)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'The week after' }));
    expect(screen.getByText(/^Week 4 /)).toBeTruthy();
    const off = document.querySelector<HTMLElement>('[data-narrow-off]')!;
    fireEvent.click(off);
    await waitFor(() => expect(document.querySelector(`[aria-pressed="true"], .tt-insp`)).not.toBeNull());
    expect(screen.getByText(/clash(es)? on the whole board\.|No clash on the whole board\./)).toBeTruthy();
  }, 30_000);
});

describe('the publish review', () => {
  it("a coordinator sends to the Head from it; each person's and batch's card lists the changes with their reasons", async () => {
    narrowWindow(false);
    lookAs('coord');
    render(<TimetablePage place="tt-review" unit="tavrel" unitShort="Tavrel" go={() => {}} />);
    const send = await screen.findByRole('button', { name: 'Send to the Head' }, { timeout: 10_000 });
    const card = document.querySelector<HTMLElement>('[data-change-card="Teacher Two"]')!;
    expect(within(card).getByText('DE 602')).toBeTruthy();
    expect(within(card).getByText('Teacher asked', { selector: '.tt-tag' })).toBeTruthy();
    expect(within(card).getByText('Their note (preview)')).toBeTruthy();
    expect(screen.getByText(/With sample data nothing is sent\./)).toBeTruthy();
    // The gated check list holds a blocker: sending waits, and says why.
    await waitFor(() => expect(document.querySelector('.tt-checks')?.textContent).toContain('Tenure ends during the term'));
    expect(send.hasAttribute('disabled')).toBe(true);
    expect(send.parentElement!.getAttribute('title')).toMatch(/^Not yet: /);
  }, 30_000);

  it('the Head sees who the publish will ask to take off a course page, and the removal requests waiting on Today', async () => {
    narrowWindow(false);
    lookAs('head');
    await $.keep('A', { id: '', t: 'swapx', ra: 'o4', rb: '', a: 'Teacher Four', b: 'Teacher Two', code: 'DE 612' } as never, 'asked', T);
    render(<TimetablePage place="tt-review" unit="tavrel" unitShort="Tavrel" go={() => {}} />);
    const removals = await waitFor(() => {
      const el = document.querySelector<HTMLElement>('[data-removals]');
      expect(el).not.toBeNull();
      return el!;
    }, { timeout: 10_000 });
    expect(within(removals).getByText('Will ask you to remove:')).toBeTruthy();
    expect(within(removals).getByText('Teacher Four from the course page of DE 612 Type and Image')).toBeTruthy();
    expect(screen.queryByText(/requests? to take a teacher off a course page/)).toBeNull();
  }, 30_000);
});
