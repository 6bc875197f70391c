import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, within } from '@testing-library/react';
import { setBridge } from '../../../../src/platform';
import { ListsPlace } from '../../../../src/modules/Office/more/CourseLists';
import { forgetTerms, officeState, setUnit, type OfficeMe } from '../../../../src/modules/Office/model/model';
import { makeFakeCore } from '../../../frame/fakeCore';

// The course lists' deadline and the silent-coordinator controls against a fake server: what each caller sees and
// what reaches the server.

type Call = { path: string; method?: string; body?: Record<string, unknown> };
let fake: ReturnType<typeof makeFakeCore>;
let plan: Record<string, unknown>;

const meOf = (roles: string[], can: Record<string, true | string>): OfficeMe =>
  (officeState({ roles, can, dept: { key: 'tavrel', short: 'Tavrel', words: { head: 'Head' } }, today: '2026-08-30', person: { name: 'Office One' } }, null) as { me: OfficeMe }).me;

const batch = (over: Record<string, unknown> = {}) => ({
  id: 'BDes 3rd Sem',
  name: 'BDes 3rd Sem',
  prog: 'BDes',
  year: 2,
  kind: 'coursework',
  state: 'waiting',
  agreed: null,
  coordinators: ['Teacher Five'],
  rows: [],
  may: { plan: true, agree: false, agreeFor: true, remind: true },
  hash: 'h3',
  onBoard: false,
  reminded: ['2026-08-25 09:00:00'],
  ...over,
});

const sent = (): Call[] => fake.named('gateway').map((a) => a as unknown as Call).filter((c) => c.method);

beforeEach(() => {
  localStorage.clear();
  forgetTerms();
  setUnit('tavrel');
  plan = { term: { key: 'autumn-2026', name: 'Autumn 2026' }, deadline: '2026-08-28', batches: [batch()], canLayout: false, agreed: 0, all: 1, catalogue: [] };
  fake = makeFakeCore((cmd, a) => {
    if (cmd !== 'gateway') return null;
    const path = String(a.path);
    if (path.endsWith('/terms')) return { terms: [{ key: 'autumn-2026', name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13' }] };
    if (path.endsWith('/plan') && !a.method) return plan;
    if (path.includes('/plan/remind/')) return { undo: 'u7', n: 1 };
    return { undo: 'u8' };
  });
  setBridge(fake.bridge);
});
afterEach(cleanup);
// A loaded machine may take more than the default second to answer and draw.
configure({ asyncUtilTimeout: 10_000 });

const show = (me: OfficeMe, narrow = false) => render(<ListsPlace me={me} narrow={narrow} go={() => {}} />);
const ttc = () => meOf(['ttc'], { agreeFor: true, plan: true });

describe('the course lists deadline', () => {
  it('refuses a day before today and saves today', async () => {
    show(ttc());
    const field = (await screen.findByLabelText('Course lists due')) as HTMLInputElement;
    expect(field.value).toBe('2026-08-28');
    const save = within(field.closest('[data-deadline]') as HTMLElement).getByRole('button', { name: 'Save' });
    expect(save).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: '2026-08-29' } });
    expect(screen.getByText('Choose today or a later day: the deadline cannot be in the past.')).toBeTruthy();
    expect(save).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: '2026-08-30' } });
    expect(save).toHaveProperty('disabled', false);
    fireEvent.click(save);
    expect(await screen.findByText(/^Course lists due /)).toBeTruthy();
    expect(sent()).toMatchObject([{ path: '/v1/office/tavrel/terms/autumn-2026/plan/deadline', method: 'PUT', body: { due: '2026-08-30' } }]);
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    expect(await screen.findByText('Undone')).toBeTruthy();
    expect(sent()[1]).toMatchObject({ path: '/v1/office/tavrel/undo/u8', method: 'POST' });
  });

  it('clears the deadline with none', async () => {
    show(ttc());
    const field = await screen.findByLabelText('Course lists due');
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.click(within(field.closest('[data-deadline]') as HTMLElement).getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('No deadline for the course lists')).toBeTruthy();
    expect(sent()[0]!.body).toEqual({ due: null });
  });

  it('only reads the date without the agree-for gate, and shows nothing on a phone', async () => {
    const coord = meOf(['coord'], { plan: true, agree: true });
    const { unmount } = show(coord);
    expect(await screen.findByText(/^Course lists are due /)).toBeTruthy();
    expect(screen.queryByLabelText('Course lists due')).toBeNull();
    unmount();
    show(ttc(), true);
    expect(await screen.findByText('A phone only reads the lists. Open this on a larger screen to add a course or to agree.')).toBeTruthy();
    expect(screen.queryByLabelText('Course lists due')).toBeNull();
  });
});

describe('a silent coordinator', () => {
  it('is reminded, and the list agreed for them with its hash', async () => {
    show(ttc());
    expect(await screen.findByText(/^Reminded /)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: "Remind BDes 3rd Sem's coordinators" }));
    expect(await screen.findByText('1 coordinator of BDes 3rd Sem reminded')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Agree for them…' }));
    expect(await screen.findByText("BDes 3rd Sem's list agreed for its coordinator")).toBeTruthy();
    expect(screen.getByText('Recorded with the note; its coordinators are told when the Undo is over.')).toBeTruthy();
    expect(sent()).toMatchObject([
      { path: '/v1/office/tavrel/terms/autumn-2026/plan/remind/BDes%203rd%20Sem', method: 'POST', body: {} },
      { path: '/v1/office/tavrel/terms/autumn-2026/plan/agree/BDes%203rd%20Sem/for', method: 'POST', body: { hash: 'h3' } },
    ]);
  });

  it('not reminded, may not remind, agree-for refused with its sentence', async () => {
    plan.batches = [batch({ reminded: null, may: { plan: true, agree: false, agreeFor: 'Only after the deadline.', remind: false } })];
    show(ttc());
    expect(await screen.findByText('Its coordinators have not been reminded yet.')).toBeTruthy();
    expect(screen.getByRole('button', { name: "Remind BDes 3rd Sem's coordinators" })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Agree for them…' })).toHaveProperty('disabled', true);
    expect(screen.getByText('Only after the deadline.')).toBeTruthy();
  });

  it.each([
    ['the caller may agree it', ttc, { may: { plan: true, agree: true, agreeFor: true, remind: true } }],
    ['the server gives no agree-for answer', ttc, { may: { plan: true, agree: false } }],
    ['the agree-for gate is closed', () => meOf(['coord'], { plan: true }), {}],
  ])('shows no actions when %s', async (_n, who, over) => {
    plan.batches = [batch({ ...over, rows: [] })];
    show(who());
    expect(await screen.findByText(/No courses on this list yet/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Agree for them…' })).toBeNull();
  });

  it('shows only the note of a list agreed for its coordinator', async () => {
    plan.batches = [batch({ state: 'agreed', agreed: { by: 'Office One', at: '2026-08-29 10:00:00', forNote: 'for Teacher Five by Office One after the deadline' } })];
    show(ttc());
    expect(await screen.findByText('Agreed for Teacher Five by Office One after the deadline.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Agree for them…' })).toBeNull();
  });
});

describe("a coordinator's own agreement", () => {
  it.each([
    ['undone', false, 'Undone'],
    ['not undone when the server refuses', true, 'Not done'],
  ])('is %s, and says so', async (_, refuse, line) => {
    plan = { ...plan, batches: [batch({ may: { plan: true, agree: true, agreeFor: false, remind: false } })] };
    fake = makeFakeCore((cmd, a) => {
      if (cmd !== 'gateway') return null;
      const path = String(a.path);
      if (path.endsWith('/terms')) return { terms: [{ key: 'autumn-2026', name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13' }] };
      if (path.endsWith('/plan') && !a.method) return plan;
      if (path.includes('/undo/') && refuse) return Promise.reject(new Error('gone (410)'));
      return { undo: 'u9' };
    });
    setBridge(fake.bridge);
    show(meOf(['coordinator'], { plan: true }));
    fireEvent.click(await screen.findByRole('button', { name: 'Agree this list' }));
    expect(await screen.findByText("Agreed BDes 3rd Sem's list")).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    expect(await screen.findByText(line)).toBeTruthy();
    expect(sent().at(-1)).toMatchObject({ path: '/v1/office/tavrel/undo/u9', method: 'POST' });
  });
});
