import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { navStore } from '../../../src/frame/kit3';
import { ThingPage } from '../../../src/modules/Wire';
import { makeFakeCore } from '../../frame/fakeCore';

const brief = (role: string, state = 'open') => ({ id: 3, kind: 'brief', title: 'Stool', body: 'Bend one sheet.', state, role, can: [] });

describe('a brief opened on its own page', () => {
  let answer: Record<string, unknown>;
  beforeEach(() => {
    answer = brief('student');
    setBridge(makeFakeCore((cmd, args) => (cmd === 'gateway' && args.path === '/v1/wire/form-101/thing/3' ? answer : null)).bridge);
    navStore.set({ view: { kind: 'wire', slug: 'form-101', thing: 3, take: 'pin-p1' } });
  });
  afterEach(cleanup);

  it("takes a student to the brief's album, on the take asked for, in place of the page", async () => {
    render(<ThingPage slug="form-101" id={3} />);
    await waitFor(() => expect(navStore.get().view).toEqual({ kind: 'album', slug: 'form-101', thing: '3', take: 'pin-p1' }));
  });

  it.each([
    ['the page itself was asked for', { asked: true }, brief('student')],
    ['it is shown inside the inbox', { embedded: true }, brief('student')],
    ['the person teaches', {}, brief('teacher')],
    ['it is a draft', {}, brief('student', 'draft')],
  ])('shows the brief when %s', async (_name, props, thing) => {
    answer = thing;
    render(<ThingPage slug="form-101" id={3} {...props} />);
    expect(await screen.findByText('Bend one sheet.')).toBeTruthy();
    expect(navStore.get().view.kind).toBe('wire');
  });

  it("stays on the page when the brief's own page moves on to the hand-in made there", async () => {
    const handin = { id: 9, kind: 'handin', title: 'Stool', body: 'Two takes.', state: 'waiting', role: 'student', can: [] };
    setBridge(makeFakeCore((cmd, args) => (cmd !== 'gateway' ? null : args.path === '/v1/wire/form-101/thing/9' ? handin : args.path === '/v1/wire/form-101/thing/3' ? answer : null)).bridge);
    navStore.set({ view: { kind: 'wire', slug: 'form-101', thing: 3, page: true } });
    const page = render(<ThingPage slug="form-101" id={3} asked />);
    expect(await screen.findByText('Bend one sheet.')).toBeTruthy();
    navStore.set({ view: { kind: 'wire', slug: 'form-101', thing: 9 } });
    page.rerender(<ThingPage slug="form-101" id={9} />);
    expect(await screen.findByText('Two takes.')).toBeTruthy();
    expect(navStore.get().view).toEqual({ kind: 'wire', slug: 'form-101', thing: 9 });
  });
});
