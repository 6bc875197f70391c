import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { OnionSkin } from '../../../src/modules/Reel/reel/Reel';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

const PIC = (n: number) => `data:image/png;base64,${'A'.repeat(n)}`;

describe('the onion skin', () => {
  it('lays two desk pictures in the compare view with its pills, Fade first, and its own time pickers', async () => {
    const core = makeFakeCore((cmd, args) => (cmd === 'desk_moment' ? (args.at === 300 ? null : PIC(Number(args.at) / 100)) : null));
    setBridge(core.bridge);
    const desk = [100, 200, 300].map((at) => ({ tool: 'design', at }));
    render(<OnionSkin room="form" tool="design" tools={['design']} toolName={() => 'Design'} desk={desk} at={200} close={() => {}} />);
    await waitFor(() => expect(document.querySelector('.cmp')).not.toBeNull());
    expect([...document.querySelectorAll('.cmp-modes button')].map((b) => b.textContent!.replace(/^✓ /, ''))).toEqual(['Side by side', 'Fade', 'Swipe', 'Blink', 'Changes']);
    await waitFor(() => expect(document.querySelector('.cmp')!.getAttribute('data-ready')).toBe('yes'));
    expect(document.querySelector('.cmp')!.getAttribute('data-mode')).toBe('fade');
    const before = screen.getByRole('combobox', { name: 'Before' }) as HTMLSelectElement;
    const after = screen.getByRole('combobox', { name: 'After' }) as HTMLSelectElement;
    expect([before.value, after.value]).toEqual(['100', '200']);
    expect([...before.options].map((o) => o.value)).toEqual(['100']);
    // the desk picture at 300 is gone from this computer, so that pair cannot be compared
    await act(async () => void fireEvent.click(document.querySelector('[data-side=after] button:last-child')!));
    expect(after.value).toBe('300');
    await waitFor(() => expect(screen.getByText('One of these pictures is not there any more, so they cannot be compared.')).toBeTruthy());
    expect([...before.options].map((o) => o.value)).toEqual(['100', '200']);
    expect(core.named('desk_moment').map((a) => a.at).sort()).toEqual([100, 200, 300]);
  });
});
