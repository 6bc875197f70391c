import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { setOutboxUser } from '../../../src/frame/outbox';
import { ThingPage } from '../../../src/modules/Wire';
import { handinBody, MAX_BYTES, offerHandin, offeredHandin, readThing } from '../../../src/frame/wire/thing';
import { aiReadingOn, canCopy, readingRows, sheetLines } from '../../../src/modules/Wire/assess';
import { makeFakeCore } from '../../frame/fakeCore';

const file = (name: string, size: number) => ({ name, size }) as File;

describe('a hand-in', () => {
  it('refuses one byte over the limit before reading anything, and sends exactly the limit', async () => {
    const read: File[] = [];
    const reader = async (f: File) => (read.push(f), 'QUJD');
    expect(await handinBody([file('a', MAX_BYTES), file('b', 1)], '', reader)).toHaveProperty('error');
    expect(read).toEqual([]);
    expect(await handinBody([file('a', MAX_BYTES)], 'mine', reader)).toEqual({ files: [{ name: 'a', data: 'QUJD' }], note: 'mine' });
  });

  it('keeps the first twelve of fifteen files, and says so when a file cannot be read', async () => {
    const many = Array.from({ length: 15 }, (_, i) => file(`f${i}`, 10));
    const sent = await handinBody(many, '', async () => 'x');
    expect('files' in sent && sent.files.map((f) => f.name)).toEqual(many.slice(0, 12).map((f) => f.name));
    expect(await handinBody([file('a', 1)], '', () => Promise.reject(new Error('gone')))).toEqual({ error: 'A file could not be read. Choose it again.' });
  });
});

describe('the assessment', () => {
  const rubric = [{ criterion: 'Form' }, { criterion: 'Joints' }];
  it('copies only when every criterion has a level and nothing is unsaved', () => {
    expect(canCopy({ 0: 'strong' }, 2, false)).toBe(false);
    expect(canCopy({ 0: 'strong', 1: 'beginning' }, 2, true)).toBe(false);
    expect(canCopy({ 0: 'strong', 1: 'beginning' }, 2, false)).toBe(true);
    expect(sheetLines('Ravi: chairs', rubric, { 0: 'strong', 1: 'beginning' })).toBe('Hand-in\tForm\tJoints\nRavi: chairs\tStrong\tBeginning');
  });

  it('reads the AI rows as a list or as a map from the criterion index', () => {
    expect(readingRows([{ note: 'a' }, { note: 'b' }], 2).map((r) => r.note)).toEqual(['a', 'b']);
    expect(readingRows({ 1: { note: 'b' } }, 2).map((r) => r.note)).toEqual([undefined, 'b']);
  });

  it.each([
    [['assess', 'ai-reading'], undefined, true],
    [['assess', 'ai-reading'], { aiReading: false }, false],
    [['assess'], undefined, false],
  ])('with %j and consent %j the AI reading is on: %j', (can, consent, on) => {
    expect(aiReadingOn(readThing({ id: 1, can, consent })!)).toBe(on);
  });
});

describe('the thing page', () => {
  let core: ReturnType<typeof makeFakeCore>;
  beforeEach(() => {
    core = makeFakeCore((cmd, args) => {
      if (cmd === 'outbox_put') return null;
      if (cmd !== 'gateway') return null;
      if (args.path === '/v1/wire/d1/thing/8') return { id: 8, kind: 'approval', title: 'Plywood', by: 'Ravi', can: ['reply', 'decline'] };
      if (args.path === '/v1/wire/d1/thing/8/decline') return { id: 8, kind: 'approval', title: 'Plywood', by: 'Ravi', can: [] };
      return null;
    });
    setBridge(core.bridge);
    setOutboxUser('asha');
  });
  afterEach(() => {
    cleanup();
    setOutboxUser(null);
  });

  it('puts a reply in the outbox for the thing, and declines with the reason written', async () => {
    render(<ThingPage slug="d1" id={8} />);
    const box = await screen.findByLabelText('Reply to Ravi');
    fireEvent.change(box, { target: { value: 'Thin sheets, please' } });
    fireEvent.keyDown(box, { key: 'Enter', ctrlKey: true });
    await waitFor(() => expect(core.named('outbox_put')).toHaveLength(1));
    const item = JSON.parse(String(core.named('outbox_put')[0]!.json));
    await screen.findByText('Sent to Ravi, in this conversation');
    expect([item.to, item.body]).toEqual(['reply', { course: 'd1', thing: 8, text: 'Thin sheets, please', about: null }]);
    fireEvent.click(document.querySelector('[data-wire-act="decline"]')!);
    fireEvent.change(screen.getByLabelText('Why do you decline it?'), { target: { value: 'Too thick' } });
    fireEvent.click(screen.getAllByText('Decline').find((b) => b.closest('.wire-note-panel'))!);
    await waitFor(() => expect(core.named('gateway').filter((a) => a.path === '/v1/wire/d1/thing/8/decline').map((a) => a.body)).toEqual([{ note: 'Too thick' }]));
  });

  it('keeps the takes and the note another screen left for a brief’s hand-in once the brief’s tabs arrive', async () => {
    core = makeFakeCore((cmd, args) => {
      if (cmd === 'gateway' && args.path === '/v1/wire/d1/thing/7')
        return { id: 7, kind: 'brief', title: 'Three chairs', state: 'open', role: 'student', can: ['handin'] };
      return null;
    });
    setBridge(core.bridge);
    offerHandin('d1', 7, [new File(['x'], 'take-1.png')], 'the tall one');
    render(<ThingPage slug="d1" id={7} asked />);
    await waitFor(() => expect(document.querySelector('[role=tablist]')).not.toBeNull(), { timeout: 10_000 });
    const form = document.querySelector<HTMLFormElement>('form[data-make=handin]')!;
    expect(form.textContent).toContain('take-1.png');
    expect(form.querySelector('textarea')!.value).toBe('the tall one');
    expect(form.querySelector<HTMLButtonElement>('button[type=submit]')!.disabled).toBe(false);
    // Drawn again (the page left and opened anew), the form still holds them.
    cleanup();
    render(<ThingPage slug="d1" id={7} asked />);
    await waitFor(() => expect(document.querySelector('form[data-make=handin]')?.textContent).toContain('take-1.png'), { timeout: 10_000 });
    expect(offeredHandin('d1', 7)?.note).toBe('the tall one');
  });
});
