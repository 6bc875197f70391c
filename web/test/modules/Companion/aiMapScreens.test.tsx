// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { AiCourseDesignMap, AiDeclaration, AiLiftPanel, AiMapPage, courseMaps, type MapBrief } from '../../../src/modules/Companion/AiMap';
import { resetTermLink } from '../../../src/modules/Companion/aimap';
import type { LiftedMap } from '../../../src/frame/aihelp';
import { clientOver } from './clientOver';

const briefs: MapBrief[] = [{ course: 'form-101', brief: 3, title: 'Stool', courseTitle: 'Form and Space' }];

function core(store: unknown) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const invoke = (async (name: string, args?: Record<string, unknown>) => {
    calls.push([name, args]);
    if (name === 'aihelp_read') return store;
    if (name === 'gateway') return { term: { end: '2027-06-30' } };
    return null;
  });
  return { invoke: clientOver(invoke), calls, saves: () => calls.filter(([c]) => c === 'aihelp_map_save').map(([, a]) => a!) };
}

beforeEach(() => resetTermLink());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function openIdeas(c: ReturnType<typeof core>) {
  const view = render(<AiMapPage briefs={briefs} deps={{ core: c.invoke, user: 'sam' }} />);
  fireEvent.click(await screen.findByRole('button', { name: 'Ideas: open the close-up' }));
  return view;
}

describe('the map page', () => {
  it('keeps a change made just before the screen is left', async () => {
    const c = core({ maps: {} });
    const view = await openIdeas(c);
    fireEvent.change(screen.getByPlaceholderText('What AI did here, and what you did'), { target: { value: 'sketched my own' } });
    expect(c.saves()).toEqual([]);
    view.unmount();
    await act(async () => undefined);
    expect(c.saves()).toHaveLength(1);
    expect(c.saves()[0]!.key).toBe('form-101--3');
    expect(JSON.parse(String(c.saves()[0]!.json)).stages.I).toMatchObject({ s: null, line: 'sketched my own', out: false });
  });

  it('saves at once when the close-up closes', async () => {
    const c = core({ maps: {} });
    await openIdeas(c);
    fireEvent.click(screen.getByLabelText(/^2 Suggested/));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await act(async () => undefined);
    expect(c.saves()).toHaveLength(1);
    expect(JSON.parse(String(c.saves()[0]!.json)).stages.I.s).toBe(2);
    expect(screen.getByText('You said: 2 Suggested')).toBeTruthy();
  });

  it('reads the stored marks and brings the term in step once', async () => {
    const c = core({ maps: { 'form-101--3': { at: 5, stages: { U: { s: 0, line: 'read it myself', out: true } } } }, events: [{ at: 1, stage: 'U', kind: 'ask', course: 'form-101', rung: 'hint' }] });
    render(<AiMapPage briefs={briefs} deps={{ core: c.invoke, user: 'sam' }} />);
    expect(await screen.findByText('“read it myself”')).toBeTruthy();
    expect(screen.getByText('You also used AI outside Kelm Studio here')).toBeTruthy();
    expect(screen.getByText(/^Ask once/)).toBeTruthy();
    expect(screen.getByText(/Your self-rating is None, and Kelm Studio saw AI help here/)).toBeTruthy();
    await act(async () => undefined);
    expect(c.calls.filter(([n]) => n === 'aihelp_term').map(([, a]) => a)).toEqual([{ end: new Date(2027, 6, 1).getTime() }]);
  });

  it('says there is no brief to map', () => {
    render(<AiMapPage briefs={[]} toBriefs={() => undefined} deps={{ core: core({}).invoke, user: 'sam' }} />);
    expect(screen.getByText(/There is no brief to map yet/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Your briefs ›' })).toBeTruthy();
  });
});

describe('the lift panel', () => {
  const store = {
    maps: {
      'form-101--course': { at: 10, stages: { U: { s: 1, line: '', out: false }, I: { s: null, line: '', out: false } } },
      'form-101--3': { at: 20, stages: { C: { s: 2, line: 'chose myself', out: false } } },
      'type-201--1': { at: 30, stages: {} },
    },
  };
  it('lists the course\'s maps newest first', () => {
    expect(courseMaps(store.maps, 'form-101').map((m) => m.part)).toEqual(['3', 'course']);
  });
  it('offers the whole course and the brief, and never ticks a stage without a self-rating', async () => {
    const put = vi.fn();
    render(<AiLiftPanel course="form-101" lifted={null} open put={put} deps={{ core: core(store).invoke, user: 'sam' }} />);
    const chooser = await screen.findByRole('combobox', { name: 'Choose stages' });
    expect([...(chooser as HTMLSelectElement).options].map((o) => o.textContent)).toEqual(['Brief 3', 'The whole course']);
    expect(screen.getByRole('button', { name: 'Choose a stage to lift' })).toHaveProperty('disabled', true);
    fireEvent.change(chooser, { target: { value: 'form-101--course' } });
    expect(screen.getByRole('checkbox', { name: /^Ideas/ })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: 'Choose all self-rated stages' }));
    expect(screen.getByText('1 stage chosen')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Lift 1 stage…' })).toHaveProperty('disabled', false);
  });
  it('shows a lifted map with its take-back while the pack takes changes', async () => {
    const lifted: LiftedMap = { v: 1, at: '2027-03-01T10:00:00Z', brief: '3', stages: [{ id: 'C', s: 2, line: 'chose myself', out: false, saw: null, talk: false }], note: '', facts: false };
    const put = vi.fn();
    render(<AiLiftPanel course="form-101" lifted={lifted} open put={put} deps={{ core: core(store).invoke, user: 'sam' }} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Take it back' }));
    expect(put).toHaveBeenCalledWith(null);
  });
});

describe('the declaration view', () => {
  it('shows the examiner the question for each step and what they do not see', () => {
    const lifted: LiftedMap = { v: 1, at: '2027-03-01T10:00:00Z', brief: '3', stages: [{ id: 'C', s: 2, line: 'chose myself', out: true, saw: null, talk: true }], note: 'phone chatbot', facts: false };
    render(<AiDeclaration lifted={lifted} mode="examiner" />);
    expect(screen.getByText('Which suggestions did you turn down, and why?')).toBeTruthy();
    expect(screen.getByText('Also used AI outside Kelm Studio for this stage')).toBeTruthy();
    expect(screen.getByText(/read differently here/)).toBeTruthy();
    expect(screen.getByText('Their weekly Qovi pages.')).toBeTruthy();
    cleanup();
    render(<AiDeclaration lifted={{ ...lifted, stages: [] }} mode="preview" />);
    expect(screen.getByText('Nothing chosen yet. Choose a stage.')).toBeTruthy();
  });
});

describe('the teachers\' course-design map', () => {
  it('without the right to edit shows the map without close-ups, save or switch', async () => {
    const api = vi.fn(async () => ({ canEdit: false, maps: [{ mine: true, who: 'Asha', show: true, stages: { O: { s: 3, line: 'outcomes drafted together', out: false } } }, { mine: false, who: 'Ben', show: false, stages: {} }] }));
    render(<AiCourseDesignMap course="form-101" title="Form and Space" deps={{ core: core({}).invoke, user: 'asha', api }} />);
    expect(await screen.findByText('“outcomes drafted together”')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /open the close-up/ })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Save my self-rating' })).toBeNull();
    expect(screen.queryByRole('switch')).toBeNull();
    expect(screen.getByText(/Ben's self-rating/)).toBeTruthy();
  });
  it('posts the marks on save, and keeps the changes when saving fails', async () => {
    const answers: unknown[] = [];
    const api = vi.fn(async (_path: string, options?: { method?: string; body?: unknown }) => {
      if (!options?.method) return { canEdit: true, maps: [] };
      answers.push(options.body);
      throw new Error('Error: no route (503)');
    });
    render(<AiCourseDesignMap course="form-101" title="Form and Space" deps={{ core: core({}).invoke, user: 'asha', api }} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Lessons: open the close-up' }));
    fireEvent.click(screen.getByLabelText(/^1 Asked/));
    expect(screen.getByText('Not saved yet')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save my self-rating' })));
    expect(answers[0]).toEqual({ stages: { L: { s: 1, line: '', out: false } }, show: false });
    expect(screen.getByText('no route')).toBeTruthy();
    expect(screen.getByText('Not saved yet')).toBeTruthy();
  });
});
