import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioBar } from '../../../src/frame/bar';
import { AudioScreen } from '../../../src/modules/CoursePage';
import { audioRun, createNoteHolder, failuresText, runCounts, runningLine, type Run } from '../../../src/modules/CoursePage/audio';
import { codeToSend } from '../../../src/modules/CoursePage/classCode';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

describe('the audio run line', () => {
  const run = (extra: Partial<Run>): Run => ({ job: 'audio', state: 'running', total: 6, ...extra });
  it.each([
    ['nothing through yet', run({ done: [], skipped: [], failed: [] }), { n: 1, total: 6, done: 0, skipped: 0, failed: 0 }],
    ['lists counted', run({ done: ['1', '2'], skipped: ['3'], failed: [{ title: 'Week 4', why: 'no text' }] }), { n: 5, total: 6, done: 2, skipped: 1, failed: 1 }],
    ['numbers taken as counts', run({ done: 3, skipped: 0, failed: 1 }), { n: 5, total: 6, done: 3, skipped: 0, failed: 1 }],
    ['never past the last week', run({ done: 6 }), { n: 6, total: 6, done: 6, skipped: 0, failed: 0 }],
    ['a total below what is through grows to it', run({ total: 1, done: ['1', '2'] }), { n: 2, total: 2, done: 2, skipped: 0, failed: 0 }],
  ])('%s', (_, r, want) => expect(runningLine(r)).toEqual(want));

  it('the end counts and the failures as "{title}: {why}" joined by "; "', () => {
    const ended = run({ state: 'capped', done: ['1'], skipped: [], failed: [{ title: 'Week 2', why: 'no lecture text' }, { title: 'Week 5', why: 'cap reached' }] });
    expect(runCounts(ended)).toEqual({ done: 1, skipped: 0, failed: 2, total: 6 });
    expect(failuresText(ended)).toBe('Week 2: no lecture text; Week 5: cap reached');
  });

  it('only an audio run counts, whether answered bare or as {run}', () => {
    expect(audioRun({ run: { job: 'audio', state: 'done' } })).toEqual({ job: 'audio', state: 'done' });
    expect(audioRun({ job: 'audio', state: 'running' })?.state).toBe('running');
    expect(audioRun({ run: { job: 'key-ideas', state: 'running' } })).toBeNull();
    expect(audioRun({ run: null })).toBeNull();
    expect(audioRun(null)).toBeNull();
  });
});

describe('notes held for a script', () => {
  it('undo puts the earlier note back, and an older undo leaves a newer note alone', () => {
    const notes = createNoteHolder();
    const first = notes.hold(7, '  Checked  ');
    expect(notes.get(7)).toBe('Checked');
    const second = notes.hold(7, 'Checked twice');
    expect(first()).toBe('newer');
    expect(notes.get(7)).toBe('Checked twice');
    expect(second()).toBe('undone');
    expect(notes.get(7)).toBe('Checked');
    expect(first()).toBe('undone');
    expect(notes.get(7)).toBe('');
    expect(notes.get(8)).toBe('');
  });

  it('a note already sent with the script cannot be undone', () => {
    const notes = createNoteHolder();
    const undo = notes.hold(7, 'Checked');
    notes.drop(7);
    expect(undo()).toBe('gone');
    expect(notes.get(7)).toBe('');
  });
});

describe('the join box reads codes', () => {
  it.each([
    ['ZEV-7A3D', 'ZEV-7A3D'],
    ['IBD7K3Q', 'IBD-7K3Q'],
    [' ABC-DEFG ', 'ABC-DEFG'],
    ['HELLO', null],
    ['ZEV-', null],
  ])('%s sends %s', (typed, sent) => expect(codeToSend(typed)).toBe(sent));
});

describe('approving a script with a note from the studio bar', () => {
  const record = {
    project: { slug: 'form' },
    ai: true,
    voice: { ready: true, model: 'kelm-voice-1' },
    run: { job: 'audio', state: 'running', done: ['1'], skipped: [], failed: [{ title: 'Week 2', why: 'no lecture text' }], total: 4, now: 'Week 3' },
    jobs: [],
    weeks: [{ id: '1', title: 'Week 1', lessons: 2, en: 2, hi: 0 }],
    open: [
      {
        number: 7,
        section: '1',
        lang: 'en',
        data: {
          week: 'Week 1',
          title: 'Lines',
          model: 'kelm-writer',
          critic: 'kelm-critic',
          lessons: [{ k: 1, title: 'Lines and weight' }],
          passages: { 'p1.1': 'A line has weight.' },
          lines: [
            { text: 'Lines carry weight.', refs: ['p1.1'], flag: false },
            { text: 'Thick lines come forward.', refs: ['p1.2'], flag: true, check: { ok: false, why: 'Not in the passage' } },
          ],
        },
      },
    ],
    merged: [],
    episodes: [],
  };

  it('holds the note with an undo, shows the run counts, and sends the note with the lines', async () => {
    const core = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      if (args.path === '/v1/courses/form/audio') return record;
      if (args.path === '/v1/courses/form/audio/7/merge') return { ok: true };
      return null;
    });
    setBridge(core.bridge);
    studioBar.setApp({ where: 'coursepage', signedIn: true, online: true, user: 'tara', teaching: true });
    render(<AudioScreen slug="form" />);
    await screen.findByText('Writing script 3 of 4 · 1 written, 0 skipped, 1 failed');
    expect(screen.getByText('Week 3')).toBeTruthy();
    const merge = () => screen.getByRole('button', { name: 'Approve the script' }) as HTMLButtonElement;
    fireEvent.click(screen.getByRole('checkbox'));
    expect(merge().disabled).toBe(true);

    // "Write the note" opens the bar on the script's note, about this script.
    fireEvent.click(screen.getByRole('button', { name: 'Write the note' }));
    expect(studioBar.destinations().dest?.id).toBe('aud-note');
    expect(studioBar.about()).toMatchObject({ kind: 'audio', ref: '7' });
    await act(async () => {
      studioBar.setText('Checked every line against the lectures');
      await studioBar.send();
    });
    expect(studioBar.get().receipt?.t).toBe('Note kept for the script');
    expect(screen.getByText('Checked every line against the lectures')).toBeTruthy();
    expect(merge().disabled).toBe(false);

    // Undo in the bar's receipt takes the note back: nothing to approve with.
    await act(() => studioBar.runUndo());
    expect(studioBar.get().receipt?.t).toBe('The note is taken back.');
    expect(screen.queryByText('Checked every line against the lectures')).toBeNull();
    expect(merge().disabled).toBe(true);

    await act(async () => {
      studioBar.ops.write({ to: 'aud-note', text: 'Checked again' });
      await studioBar.send();
    });
    fireEvent.click(merge());
    await waitFor(() => expect(core.named('gateway').some((a) => a.path === '/v1/courses/form/audio/7/merge')).toBe(true));
    const sent = core.named('gateway').find((a) => a.path === '/v1/courses/form/audio/7/merge')!;
    expect(sent.body).toEqual({
      lines: [
        { text: 'Lines carry weight.', refs: ['p1.1'], checked: false, from: 0 },
        { text: 'Thick lines come forward.', refs: ['p1.2'], checked: true, from: 1 },
      ],
      note: 'Checked again',
    });
    await screen.findByText('Approved. The audio can be made now.');
    // The script is no longer the bar's subject, and the note's undo cannot call back what was sent.
    expect(studioBar.about()).toBeNull();
    await act(() => studioBar.runUndo());
    expect(studioBar.get().receipt?.t).toBe('Too late to undo: it has already gone');
  });
});
