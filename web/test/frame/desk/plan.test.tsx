import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { PlanDialog } from '../../../src/frame/desk';
import { makeFakeCore } from '../fakeCore';

afterEach(cleanup);

describe('the plan dialog', () => {
  it('adds only with words and a day, and shows a refusal in the server’s words, without "Error: " or its status', async () => {
    let refuse = true;
    const core = makeFakeCore((cmd) => {
      if (cmd !== 'gateway') return null;
      if (refuse) throw new Error('Error: plans are full (409)');
      return { item: { id: 'p9' } };
    });
    setBridge(core.bridge);
    const saved: [string, unknown][] = [];
    let changed = 0;
    window.addEventListener('kelm-desk-changed', () => changed++);
    render(<PlanDialog draft={{ text: '', day: '2026-12-18', time: '' }} close={() => {}} saved={(id, plan) => saved.push([id, plan])} />);
    const add = screen.getByRole('button', { name: 'Add' }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('What'), { target: { value: '   ' } });
    expect(add.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('What'), { target: { value: '  Crit prep ' } });
    fireEvent.change(screen.getByLabelText('Time'), { target: { value: '15:00' } });
    fireEvent.click(add);
    expect((await screen.findByRole('alert')).textContent).toBe('plans are full');
    refuse = false;
    fireEvent.click(add);
    await waitFor(() => expect(saved).toEqual([['p9', { text: 'Crit prep', day: '2026-12-18', time: '15:00' }]]));
    expect(core.named('gateway').at(-1)).toEqual({ path: '/v1/plan/add', method: 'POST', body: { text: 'Crit prep', due: '2026-12-18', time: '15:00' }, typed: true });
    expect(changed).toBe(1);
  });
});
