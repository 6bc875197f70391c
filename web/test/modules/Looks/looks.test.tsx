import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridge } from '../../../src/platform';
import { studioBar } from '../../../src/frame/bar';
import { AskLook, LookSheet, PinDialog, blankPixels, LOOKS_ERRORS } from '../../../src/modules/Looks';
import { briefChoices, mentorAreas, openSheet, pinBody, readMentors, readRecord, whoMadeWhat } from '../../../src/modules/Looks/looks';
import { WalkView } from '../../../src/modules/walk';
import { makeFakeCore } from '../../frame/fakeCore';
import { ApiError, errorText } from '../../../src/frame/apiCore';

// The lazy whiteboard and the sheet's reads take a while on a busy machine.
configure({ asyncUtilTimeout: 5000 });

type El = { id: string; type: string; x: number; y: number; width: number; height: number; locked?: boolean; isDeleted?: boolean; strokeColor?: string; customData?: Record<string, unknown> };

// The whiteboard stands in as a list of elements the test draws on; the sheet sees it through the same calls.
const board: { elements: El[]; change?: () => void } = { elements: [] };
vi.mock('../../../src/frame/sheet/Canvas', () => ({
  default: function FakeCanvas(p: { scene: { elements: El[] }; onReady: (h: unknown) => void; onChange: (v: number, els: readonly unknown[]) => void }) {
    useEffect(() => {
      board.elements = p.scene.elements.map((e) => ({ ...e }));
      let selected: Record<string, boolean> = {};
      const fire = () => p.onChange(board.elements.length, board.elements);
      board.change = fire;
      const api = {
        setActiveTool: () => {},
        updateScene: (s: { elements?: El[]; appState?: { selectedElementIds?: Record<string, boolean> } }) => {
          if (s.elements) board.elements = [...s.elements];
          if (s.appState?.selectedElementIds) selected = s.appState.selectedElementIds;
          fire();
        },
        getAppState: () => ({ selectedElementIds: selected }),
        getSceneElements: () => board.elements.filter((e) => !e.isDeleted),
        getSceneElementsIncludingDeleted: () => board.elements,
        getFiles: () => ({}),
        scrollToContent: () => {},
      };
      p.onReady({ api, serialise: () => '', outline: async () => null });
      fire();
      // The board is made once per sheet.
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, []);
    return <div data-testid="board" />;
  },
}));

const draw = (e: Partial<El> & { id: string }) =>
  act(() => {
    board.elements = [...board.elements, { type: 'freedraw', x: 0, y: 0, width: 10, height: 10, ...e }];
    board.change?.();
  });

beforeEach(() => studioBar.setApp({ where: 'live', signedIn: true, online: true, user: 'ravi', teaching: false }));
afterEach(() => {
  cleanup();
  studioBar.ops.reset();
});

const base = { id: 'base', type: 'image', x: 0, y: 0, width: 320, height: 200, locked: true, fileId: 'f1' };
const stroke = (id: string, colour: string, by?: string) => ({ id, type: 'freedraw', x: 1, y: 1, width: 5, height: 5, strokeColor: colour, customData: by ? { by } : undefined });
const lookAnswer = (role: string, closed = false) => ({
  question: 'Does the hinge read?',
  by: 'sam',
  byName: 'Sam Iyer',
  at: 1000,
  role,
  closed,
  sheet: JSON.stringify({ elements: [base, stroke('own', '#000', 'sam')], files: {} }),
  replies: [
    { by: 'asha', name: 'Asha Rao', at: 2000, elements: [stroke('a1', '#e03131'), stroke('a2', '#e03131')], files: {}, note: 'Thicker at the joint' },
    { by: 'ai:qovi', name: 'Qovi', at: 3000, elements: [stroke('q1', '#5b3cc4')], files: {} },
  ],
});

describe('the looks rules', () => {
  it('opens a look with two replies as l1, reply-1, reply-2 and, for a person asked, "You" on top; all locked', () => {
    const o = openSheet(readRecord(lookAnswer('asked'), 'look'), 'ravi');
    expect(o.sheets.map((s) => [s.id, s.name])).toEqual([
      ['l1', 'Sam Iyer'],
      ['reply-1', 'Asha Rao'],
      ['reply-2', 'Qovi'],
      ['mine', 'You'],
    ]);
    expect(o.sheets[1]!.colour).toBe('#e03131');
    expect(o.scene.elements.every((e) => e.locked)).toBe(true);
    expect(o.scene.elements.filter((e) => e.customData?.layer === 'reply-1').map((e) => e.id)).toEqual(['a1', 'a2']);
  });

  it.each([
    ['the maker', 'owner', false],
    ['a person asked after it closed', 'asked', true],
  ])('gives %s no sheet to draw on', (_, role, closed) => {
    expect(openSheet(readRecord(lookAnswer(role, closed), 'look'), 'ravi').sheets.some((s) => s.mine)).toBe(false);
  });

  it('groups who made what: the person first, then people, then AIs, most elements first', () => {
    const o = openSheet(readRecord(lookAnswer('asked'), 'look'), 'ravi');
    const els = [...o.scene.elements, { ...stroke('n1', '#000'), customData: undefined }, { id: 'p', type: 'rectangle', x: 0, y: 0, width: 1, height: 1, customData: { paper: true, by: 'sam' } }];
    expect(whoMadeWhat(els, 'ravi').map((g) => [g.by, g.origin, g.ids.length])).toEqual([
      ['ravi', 'drawn', 1],
      ['asha', 'drawn', 2],
      ['sam', 'picture', 1],
      ['sam', 'drawn', 1],
      ['ai:qovi', 'drawn', 1],
    ]);
  });

  it('sends a charrette pin to the wall whatever the tick, and a brief only without a charrette', () => {
    const p = { picture: 'data:image/jpeg;base64,QUJD', sheet: '{}' };
    expect(pinBody(' Stool ', p, 'easel', null, false, { id: '3', title: 'Stool' }, { id: 'c1', title: 'Chairs' })).toEqual({ title: 'Stool', picture: 'QUJD', sheet: '{}', tool: 'easel', source: null, wall: true, charrette: 'c1' });
    expect(pinBody('Stool', p, 'easel', 'https://x', false, { id: '3', title: 'Stool' })).toMatchObject({ wall: false, brief: { id: '3', title: 'Stool' } });
  });

  it('puts the remembered brief first when the course list lacks it, and offers areas only past one', () => {
    const wire = { things: [{ id: 4, kind: 'brief', title: 'Lamp' }, { id: 5, kind: 'notice', title: 'Hi' }] };
    expect(briefChoices(wire, { id: '3', title: 'Stool' })).toEqual([{ id: '3', title: 'Stool' }, { id: '4', title: 'Lamp' }]);
    expect(briefChoices(wire, { id: '4', title: 'Lamp' })).toEqual([{ id: '4', title: 'Lamp' }]);
    const m = readMentors({ mentors: [{ username: 'a', areas: ['wood', 'metal'] }, { username: 'b', areas: ['wood'] }] });
    expect(mentorAreas(m)).toEqual(['metal', 'wood']);
    expect(mentorAreas(m.slice(1))).toEqual([]);
  });

  it.each([
    ['all one colour', [[250, 250, 250]], 400, true],
    ['one speck in 400 pixels', [[250, 250, 250], [0, 0, 0]], 399, false],
    ['small differences only', [[250, 250, 250], [240, 240, 240]], 100, true],
  ])('a picture %s is blank: %s', (_, colours, n, blank) => {
    const px: number[] = [];
    for (let i = 0; i < n; i++) px.push(...colours[0]!, 255);
    for (const c of colours.slice(1)) px.push(...c, 255);
    expect(blankPixels(px)).toBe(blank);
  });

  it('says the error words of Looks', () => {
    expect(errorText('signed-out', LOOKS_ERRORS)).toBe('Sign in again to use Looks.');
    expect(errorText(new ApiError({ kind: 'http', status: 409, message: 'needsProject' }), LOOKS_ERRORS)).toBe('Start your project first.');
    expect(errorText(new ApiError({ kind: 'http', status: 404, message: 'no such look' }), LOOKS_ERRORS)).toBe('no such look');
  });
});

describe('the look sheet', () => {
  const serve = (answer: unknown, fail?: string) =>
    makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      if (args.path === '/v1/me') return { username: 'ravi' };
      if (args.method === 'POST') {
        if (fail) throw new Error(fail);
        return {};
      }
      return answer;
    });

  it('hides and shows a reply sheet, refuses an empty reply, and sends new markup on "mine" with the note', async () => {
    const core = serve(lookAnswer('asked'));
    setBridge(core.bridge);
    const unkept = vi.fn();
    render(<LookSheet kind="look" owner="sam" course="form" id="20261201-120000-ab12" onUnkept={unkept} />);
    await screen.findByTestId('board');
    expect([...document.querySelectorAll('[data-sheet]')].map((li) => li.getAttribute('data-sheet'))).toEqual(['mine', 'reply-2', 'reply-1', 'l1']);
    expect(screen.getByText('Thicker at the joint')).toBeTruthy();

    fireEvent.click(document.querySelector('[data-eye=reply-1]')!);
    expect(board.elements.map((e) => e.id)).toEqual(['base', 'own', 'q1']);
    fireEvent.click(document.querySelector('[data-eye=reply-1]')!);
    expect(board.elements.map((e) => e.id).sort()).toEqual(['a1', 'a2', 'base', 'own', 'q1']);

    fireEvent.click(screen.getByRole('button', { name: 'Send reply' }));
    expect(screen.getByRole('alert').textContent).toBe('Draw something or write a note first.');
    expect(core.named('gateway').filter((a) => a.method === 'POST')).toHaveLength(0);

    await draw({ id: 'r1', strokeColor: '#1971c2' });
    expect(unkept).toHaveBeenLastCalledWith(true);
    await act(async () => {
      studioBar.ops.write({ to: 'look-reply', text: '  Try a deeper kerf  ' });
      await studioBar.send();
    });
    fireEvent.click(screen.getByRole('button', { name: 'Send reply' }));
    await screen.findByText('Your reply went to Sam Iyer.');
    const sent = core.named('gateway').find((a) => a.method === 'POST')!;
    expect(sent.path).toBe('/v1/looks/sam/form/20261201-120000-ab12/reply');
    const body = sent.body as { elements: El[]; note: string };
    expect(body.note).toBe('Try a deeper kerf');
    expect(body.elements.map((e) => [e.id, e.customData?.layer, e.customData?.by, e.customData?.origin])).toEqual([['r1', 'mine', 'ravi', 'drawn']]);
    await waitFor(() => expect(core.named('gateway').filter((a) => a.path === '/v1/looks/sam/form/20261201-120000-ab12')).toHaveLength(2));
    expect(unkept).toHaveBeenLastCalledWith(false);
  });

  it('keeps the markup when the reply fails, and shows the failure', async () => {
    setBridge(serve(lookAnswer('asked'), 'the look is closed (409)').bridge);
    render(<LookSheet kind="look" owner="sam" course="form" id="x" />);
    await screen.findByTestId('board');
    await draw({ id: 'r1' });
    fireEvent.click(screen.getByRole('button', { name: 'Send reply' }));
    expect((await screen.findByRole('alert')).textContent).toBe('the look is closed');
    expect(board.elements.some((e) => e.id === 'r1')).toBe(true);
  });

  it('lets the maker close a look, and draws nothing for them', async () => {
    const core = serve(lookAnswer('owner'));
    setBridge(core.bridge);
    render(<LookSheet kind="look" owner="sam" course="form" id="x" />);
    await screen.findByTestId('board');
    expect(screen.queryByRole('button', { name: 'Send reply' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Close this look' }));
    await waitFor(() => expect(core.named('gateway').some((a) => a.path === '/v1/looks/sam/form/x/close')).toBe(true));
  });

  it('gives a pin\'s teacher a note box, Keep my markup and hiding from the wall', async () => {
    const core = serve({ title: 'Hinge study', by: 'sam', byName: 'Sam Iyer', role: 'instructor', sheet: JSON.stringify({ elements: [base] }), marks: [] });
    setBridge(core.bridge);
    render(<LookSheet kind="pin" owner="sam" course="form" id="x" />);
    await screen.findByTestId('board');
    fireEvent.change(document.querySelector('[data-look=note]')!, { target: { value: 'Good start' } });
    fireEvent.click(screen.getByRole('button', { name: 'Keep my markup' }));
    await screen.findByText('Your markup is kept for Sam Iyer.');
    expect(core.named('gateway').find((a) => a.method === 'POST')).toMatchObject({ path: '/v1/pins/sam/form/x/marks', body: { elements: [], note: 'Good start', files: {} } });
    fireEvent.click(await screen.findByRole('button', { name: 'Hide from the wall' }));
    await waitFor(() => expect(core.named('gateway').find((a) => a.path === '/v1/pins/sam/form/x/hide')?.body).toEqual({ hidden: true }));
    expect(screen.getByText('No AI made anything on this sheet.')).toBeTruthy();
  });
});

describe('ask for a look', () => {
  it('asks the ticked people the question written in the bar, and locks the form once sent', async () => {
    const core = makeFakeCore((_cmd, args) => {
      if (args.path === '/v1/courses/form/people') return { instructors: [{ username: 'asha', name: 'Asha Rao' }], students: [{ username: 'ravi', name: 'Ravi' }] };
      if (args.path === '/v1/mentors') return { mentors: [{ username: 'mo', name: 'Mo', org: 'Studio M', areas: ['wood', 'metal'] }, { username: 'li', name: 'Li', areas: ['wood'] }] };
      return { url: 'https://x/looks/1' };
    });
    setBridge(core.bridge);
    const prepare = vi.fn(async () => ({ picture: 'data:image/jpeg;base64,QUJD', sheet: '{"elements":[]}' }));
    render(<AskLook course="form" tool="Lessons" source="https://learn/x" prepare={prepare} close={() => {}} />);
    await screen.findByText('Asha Rao');
    expect(screen.getByText('Mentors from the network')).toBeTruthy();
    expect([...screen.getByRole('combobox').querySelectorAll('option')].map((o) => o.textContent)).toEqual(['All', 'metal', 'wood']);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'metal' } });
    expect(screen.queryByText('Li')).toBeNull();

    const send = () => document.querySelector('[data-look=send]') as HTMLButtonElement;
    fireEvent.click(screen.getByLabelText('Asha Rao'));
    expect(send().disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Write it in the bar' }));
    expect(studioBar.destinations().dest?.id).toBe('look-question');
    expect(studioBar.about()).toMatchObject({ kind: 'live', slug: 'form', label: 'Ask for a look' });
    await act(async () => {
      studioBar.setText('Does the bend read?');
      await studioBar.send();
    });
    fireEvent.click(screen.getByLabelText(/Mo/));
    expect(send().textContent).toBe('Send to 2');
    fireEvent.click(send());
    await screen.findByText('Asked 2 people.');
    expect(core.named('gateway').find((a) => a.method === 'POST')).toMatchObject({
      path: '/v1/courses/form/looks',
      body: { question: 'Does the bend read?', picture: 'QUJD', sheet: '{"elements":[]}', tool: 'Lessons', source: 'https://learn/x', asked: ['asha', 'mo'] },
    });
    expect(send().disabled).toBe(true);
    expect((screen.getByLabelText('Asha Rao') as HTMLInputElement).disabled).toBe(true);
  });

  it.each([
    ['the people list fails: its error, and the mentors say nothing', () => Promise.reject(new Error('no course (404)')), 'no course'],
    ['nobody to ask', () => ({ instructors: [], students: [] }), 'There is nobody to ask in this course yet.'],
  ])('%s', async (_, people, text) => {
    setBridge(makeFakeCore((_cmd, args) => (args.path === '/v1/mentors' ? Promise.reject(new Error('down (500)')) : people())).bridge);
    render(<AskLook course="form" tool="t" source={null} prepare={async () => ({ picture: '', sheet: '' })} close={() => {}} />);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByText('down')).toBeNull();
  });
});

describe('the pin dialog', () => {
  const picture = { picture: 'data:image/jpeg;base64,QUJD', sheet: '{}' };
  it('refuses a blank picture on the page and sends nothing', async () => {
    const core = makeFakeCore(() => ({ things: [] }));
    setBridge(core.bridge);
    render(<PinDialog course="form" tool="Easel" source={null} title="Stool" prepare={async () => picture} blank={async () => true} close={() => {}} />);
    fireEvent.click(document.querySelector('[data-look=pin]')!);
    expect((await screen.findByRole('alert')).textContent).toBe('This picture is blank. Draw or mark something, then pin it.');
    expect(core.named('gateway').some((a) => a.method === 'POST')).toBe(false);
  });

  it('pins for the chosen brief, the remembered one first, and says so to the lists elsewhere', async () => {
    const core = makeFakeCore((_cmd, args) => (args.path === '/v1/wire/form' ? { things: [{ id: 4, kind: 'brief', title: 'Lamp' }] } : {}));
    setBridge(core.bridge);
    const changed = vi.fn();
    window.addEventListener('kelm-pins-changed', changed);
    render(<PinDialog course="form" tool="Easel" source="https://x" title=" Stool " brief={{ id: '3', title: 'Stool' }} prepare={async () => picture} blank={async () => false} close={() => {}} />);
    await waitFor(() => expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['No brief', 'Stool', 'Lamp']));
    fireEvent.click(screen.getByLabelText('Also show on the class wall'));
    fireEvent.click(document.querySelector('[data-look=pin]')!);
    await screen.findByText('Pinned for the studio walk.');
    expect(core.named('gateway').find((a) => a.method === 'POST')).toMatchObject({ path: '/v1/courses/form/pins', body: { title: 'Stool', wall: true, brief: { id: '3', title: 'Stool' }, picture: 'QUJD' } });
    expect(changed).toHaveBeenCalledTimes(1);
    window.removeEventListener('kelm-pins-changed', changed);
  });

  it('pins a charrette sheet to its wall without a brief choice, and shows a failure in its words', async () => {
    const core = makeFakeCore((_cmd, args) => {
      if (args.method === 'POST') throw new Error('signed-out');
      return {};
    });
    setBridge(core.bridge);
    render(<PinDialog course="form" tool="Easel" source={null} title="Chairs" charrette={{ id: 'c9', title: 'Chairs in an hour' }} prepare={async () => picture} blank={async () => false} close={() => {}} />);
    expect(screen.queryByRole('combobox')).toBeNull();
    fireEvent.click(document.querySelector('[data-look=pin]')!);
    expect((await screen.findByRole('alert')).textContent).toBe('Sign in again to use Looks.');
    expect(core.named('gateway').find((a) => a.method === 'POST')?.body).toMatchObject({ wall: true, charrette: 'c9' });
    expect(core.named('gateway').some((a) => a.path === '/v1/wire/form')).toBe(false);
  });
});

describe('the studio walk\'s markup', () => {
  it('opens each desk as a pin sheet; with unkept markup, Previous asks first; Alt+Right on the last desk does nothing', async () => {
    const pins = [0, 1].map((i) => ({ owner: `s${i}`, id: `20261201-120000-000${i}`, title: `Piece ${i}`, byName: `Student ${i}` }));
    setBridge(
      makeFakeCore((_cmd, args) => {
        const p = String(args.path);
        if (p === '/v1/courses/form/walk') return { pins };
        if (p === '/v1/me') return { username: 'asha' };
        if (p.endsWith('/picture')) return { mime: 'image/png', data: 'AA' };
        return { title: p.endsWith('0000') ? 'Piece 0' : 'Piece 1', by: 'x', role: 'instructor', sheet: JSON.stringify({ elements: [base] }), marks: [] };
      }).bridge,
    );
    render(<WalkView course="form" courseTitle="Form" close={() => {}} />);
    await screen.findByTestId('board');
    fireEvent.keyDown(window, { key: 'ArrowRight', altKey: true });
    await screen.findByText('Desk 2 of 2');
    await waitFor(() => expect(document.querySelector('[data-sheet-id="20261201-120000-0001"] h2')?.textContent).toBe('Piece 1'));
    fireEvent.keyDown(window, { key: 'ArrowRight', altKey: true });
    expect(screen.getByText('Desk 2 of 2')).toBeTruthy();
    await draw({ id: 'm1' });
    fireEvent.click(screen.getByRole('button', { name: '‹ Previous desk' }));
    expect(screen.getByRole('alertdialog').textContent).toContain('Your markup on this desk is not kept yet.');
    expect(screen.getByText('Desk 2 of 2')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Leave without keeping' }));
    expect(await screen.findByText('Desk 1 of 2')).toBeTruthy();
  });
});
