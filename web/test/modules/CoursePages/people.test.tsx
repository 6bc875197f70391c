import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { makeFakeCore } from '../../frame/fakeCore';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { CoursePage } from '../../../src/modules/CoursePages';

const SITE = 'https://lessons.kelmtest.ac.in';

function setup(answer: (cmd: string, args: Record<string, unknown>) => unknown) {
  const core = makeFakeCore(answer);
  setBridge(core.bridge);
  return core;
}
const gateway = (core: ReturnType<typeof setup>) => core.named('gateway');

beforeEach(() => {
  studioStore.set({
    state: { environment: 'production', environments: [{ id: 'production', tools: [{ id: 'lessons', home: `${SITE}/` }] }] },
    signedIn: true,
    courses: [],
  });
  navStore.set({ view: { kind: 'home' } });
});
afterEach(() => cleanup());

describe('the pages addressed to one person', () => {
  it.each(['a'.repeat(47), 'A'.repeat(48), 'g'.repeat(48)])('does not send the invitation token %s', async (token) => {
    const core = setup(() => ({}));
    render(<CoursePage page={{ id: 'invite', token }} />);
    await act(async () => {});
    expect(screen.getByText('This invitation cannot be used')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Go to Home' })).toBeTruthy();
    expect(gateway(core)).toHaveLength(0);
  });

  it('asks a reviewer to tick the compact and name conflicts, then opens the wire of the course', async () => {
    const token = 'ab'.repeat(24);
    const core = setup((_c, a) => (String(a.path).endsWith('/accept') ? { course: 'form-101' } : { role: 'alumni', reviewer: true, by: 'Asha', course: { title: 'Form' }, ends: '2027-01-31' }));
    render(<CoursePage page={{ id: 'invite', token }} />);
    await act(async () => {});
    expect(screen.getByText('Alumni reviewer')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Accept the invitation' }));
    expect(screen.getByText('Tick the box to agree to the reviewer compact first.')).toBeTruthy();
    fireEvent.click(screen.getByRole('checkbox'));
    fireEvent.click(screen.getByRole('button', { name: 'Accept the invitation' }));
    expect(screen.getByText('Write any conflicts of interest, or "none".')).toBeTruthy();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: ' none ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Accept the invitation' })));
    const sent = gateway(core).find((a) => String(a.path).endsWith('/accept'));
    expect(sent?.body).toEqual({ agree: true, conflicts: 'none' });
    expect(navStore.get().view).toMatchObject({ kind: 'wire', slug: 'form-101' });
  });

  it('tells a witness whose request is someone else\'s', async () => {
    setup(() => Promise.reject('not yours (403)'));
    render(<CoursePage page={{ id: 'witness', wid: 'w0123456789' }} />);
    await act(async () => {});
    expect(screen.getByText('This request is for someone else.')).toBeTruthy();
  });

  it('refuses a witness statement of 39 characters and sends one of 40 with the words\' fingerprint', async () => {
    const core = setup((_c, a) => (a.method === 'POST' ? { state: 'given', student: 'Ravi', statement: { relation: 'mentor', often: 'few', text: 'x'.repeat(40) } } : { state: 'asked', student: 'Ravi', course: 'Form', words: { fp: 'w-fp', title: 'Your statement', check: 'I agree.' } }));
    render(<CoursePage page={{ id: 'witness', wid: 'w0123456789' }} />);
    await act(async () => {});
    fireEvent.click(screen.getByLabelText('Mentor'));
    fireEvent.click(screen.getByLabelText('A few times'));
    fireEvent.click(screen.getByRole('checkbox'));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'x'.repeat(39) } });
    fireEvent.click(screen.getByRole('button', { name: 'Give my statement' }));
    expect(screen.getByText('Write at least 40 characters about what you saw.')).toBeTruthy();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'x'.repeat(40) } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Give my statement' })));
    expect(gateway(core).at(-1)?.body).toEqual({ do: 'give', relation: 'mentor', often: 'few', text: 'x'.repeat(40), agree: true, fp: 'w-fp' });
    expect(screen.getByRole('button', { name: 'Withdraw my statement' })).toBeTruthy();
  });
});

describe('the report pages', () => {
  it('falls back to the person\'s own bug reports when every report is not theirs to see', async () => {
    const core = setup((_c, a) => (String(a.path).includes('all=1') ? Promise.reject('no (403)') : { bugs: [{ id: 'b1', what: 'It froze', state: 'fixed', note: 'Mended in 0.5.11' }] }));
    render(<CoursePage page={{ id: 'bugs' }} />);
    await act(async () => {});
    expect(gateway(core).map((a) => a.path)).toEqual(['/v1/pages/bugs?all=1', '/v1/pages/bugs']);
    expect(screen.getByText('The team: Mended in 0.5.11')).toBeTruthy();
    expect(screen.queryByRole('combobox')).toBeNull();
  });

  it('shows the full list of reports only to those the server lets see it', async () => {
    setup(() => Promise.reject('no (403)'));
    render(<CoursePage page={{ id: 'reports' }} />);
    await act(async () => {});
    expect(screen.getByText('The full list of reports is for administrators and the courses\' teachers.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Your reports' }));
    expect(navStore.get().view).toMatchObject({ kind: 'page', page: { id: 'reports', mine: true } });
  });

  it('needs a reason to report a piece, and says when it was already reported', async () => {
    const core = setup(() => Promise.reject('[page-already-reported] already (409)'));
    render(<CoursePage page={{ id: 'report', what: 'pin', ref: 'env/form-101/p1' }} />);
    fireEvent.click(screen.getByRole('button', { name: 'Send the report' }));
    expect(screen.getByText('Choose what is wrong with it.')).toBeTruthy();
    expect(gateway(core)).toHaveLength(0);
    fireEvent.click(screen.getByLabelText('Spam or advertising'));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Send the report' })));
    expect(gateway(core)[0]?.body).toEqual({ what: 'pin', id: 'env/form-101/p1', reason: 'spam', note: '' });
    expect(screen.getByText('You have already reported this.')).toBeTruthy();
  });

  it('shows a sign-in card instead of calling the server while signed out', async () => {
    studioStore.set({ signedIn: false });
    const core = setup(() => ({}));
    render(<CoursePage page={{ id: 'testers' }} />);
    await act(async () => {});
    expect(screen.getByText('Sign in as an administrator to see this page.')).toBeTruthy();
    expect(gateway(core)).toHaveLength(0);
  });
});
