import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setBridge } from '../../../src/platform';
import { Markup } from '../../../src/modules/Markup/Markup';
import { makeFakeCore } from '../../frame/fakeCore';

type El = { id: string; type: string; locked?: boolean; isDeleted?: boolean };
const board: { elements: El[] } = { elements: [] };

// The whiteboard stands in as the list of elements it was given.
vi.mock('../../../src/frame/sheet/Canvas', () => ({
  default: function FakeCanvas(p: { scene: { elements: El[] }; onReady: (h: unknown) => void }) {
    useEffect(() => {
      board.elements = p.scene.elements;
      p.onReady({
        api: { setActiveTool: () => {}, getSceneElements: () => board.elements, getSceneElementsIncludingDeleted: () => board.elements, updateScene: () => {} },
        serialise: () => '{}',
        outline: async () => null,
      });
      // The board is made once.
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, []);
    return <div data-testid="board" />;
  },
}));

afterEach(cleanup);

const kept = JSON.stringify({
  elements: [{ id: 'base', type: 'image', x: 0, y: 0, width: 10, height: 10, locked: true, link: 'https://learn/x', customData: { source: 'https://learn/x' } }],
  files: {},
});

describe('the Markup screen\'s pin and look', () => {
  it('warns that an undrawn sheet pins the page as it is, asks for a look, and offers the charrette pin to a student', async () => {
    setBridge(
      makeFakeCore((cmd, args) => {
        if (cmd === 'easel_load') return kept;
        if (cmd !== 'gateway') return null;
        if (args.path === '/v1/courses/form/pulse') return { charrette: { brief: 'A chair in an hour, from one sheet of card', end: Math.floor(Date.now() / 1000) + 600 } };
        if (args.path === '/v1/courses/form/people') return { instructors: [{ username: 'asha', name: 'Asha Rao' }], students: [] };
        return {};
      }).bridge,
    );
    render(<Markup user="sam" room="form" tool="lessons" toolName="Lessons" close={() => {}} />);
    await screen.findByTestId('board');
    fireEvent.click(screen.getByRole('button', { name: '📌 Pin' }));
    expect(await screen.findByText(/Nothing is drawn on this sheet: it pins the page as it is\./)).toBeTruthy();
    const pin = screen.getByRole('dialog', { name: 'Pin for the studio walk' });
    fireEvent.click(pin.querySelector('[data-dismiss]')!);

    fireEvent.click(screen.getByRole('button', { name: '👁 Ask for a look' }));
    expect(await screen.findByText('Asha Rao')).toBeTruthy();
    fireEvent.click(screen.getByRole('dialog', { name: 'Ask for a look' }).querySelector('[data-dismiss]')!);

    const charrette = await screen.findByRole('button', { name: /^Pin your sheet · (09|10):\d\d left$/ });
    fireEvent.click(charrette);
    const dialog = screen.getByRole('dialog', { name: 'Pin to the charrette' });
    expect((within(dialog).getByRole('textbox') as HTMLInputElement).value).toBe('A chair in an hour, from one sheet of card');
    await waitFor(() => expect(within(dialog).queryByRole('combobox')).toBeNull());
  });
});
