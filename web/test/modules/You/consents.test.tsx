import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { makeFakeCore } from '../../frame/fakeCore';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { MyConsents } from '../../../src/modules/You/Consents';

const words = (purpose: string, fp: string) => ({ lang: 'en', purpose, title: `Words of ${purpose}`, lead: '', items: [], facts: [], body: '', never: '', check: '', fp });

// A course answered "no" without a record, and a show-work request answered yes twice (the first is current).
const state = (mine: unknown[]) => ({
  joined: true,
  page: 'https://lessons.kelmtest.ac.in/my-consents/',
  ask: 'yes',
  waiting: 0,
  mine,
  courses: [{ id: 9, slug: 'type-1', title: 'Type and Image', aiReading: 'no', words: words('ai-reading', 'fp-9') }],
  requests: [],
});
const showWork = [
  { id: 5, purpose: 'show-work', request: 'r1', course: 'Form', askedBy: 'Asha', answer: 'yes', fp: 'fp-new', how: 'desktop app', atIso: '2026-12-01T10:00:00Z', words: words('show-work', 'fp-old') },
  { id: -2, purpose: 'show-work', request: 'r1', course: 'Form', askedBy: 'Asha', answer: 'no', fp: 'fp-old', how: '', atIso: '' },
];

beforeEach(() => studioStore.set({ signedIn: true }));
afterEach(() => cleanup());

describe('My consents', () => {
  it('lists a course answered without a record, withdraws a yes with an empty fingerprint, and shows the history', async () => {
    let now = state(showWork);
    const core = makeFakeCore((_c, a) => {
      if (a.method === 'POST') {
        now = state([{ ...showWork[0], id: 6, answer: 'wd', fp: '' }, ...showWork]);
        return { state: now };
      }
      return now;
    });
    setBridge(core.bridge);
    render(<MyConsents />);
    await act(async () => {});
    expect(screen.getByText('Nothing waits for your answer.')).toBeTruthy();
    expect(screen.getByText('AI reading your hand-ins in Type and Image')).toBeTruthy();
    fireEvent.click(screen.getByText('Showing your hand-in'));
    expect(screen.getByText(/before records began/)).toBeTruthy();
    expect(screen.getByText(/in the app/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Withdraw' }));
    expect(screen.getByText(/Withdraw your yes\?/)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Withdraw' })[0]!));
    const sent = core.named('gateway').find((a) => a.method === 'POST');
    expect(sent?.body).toEqual({ purpose: 'show-work', answer: 'wd', fp: '', request: 'r1' });
    expect(screen.getByText('A no is final: this piece cannot be asked for again.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Yes' })).toBeNull();
  });
});
