import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { CheckCards, FrameHasTabs, RadioCards, UnderTabs } from '../../../src/frame/kit3';

afterEach(cleanup);

const sizes = [
  { id: 's', label: 'Small', hint: 'A4' },
  { id: 'm', label: 'Medium' },
  { id: 'l', label: 'Large' },
];

function Radios({ start = null, onChange }: { start?: string | null; onChange?: (v: string) => void }) {
  const [v, setV] = useState<string | null>(start);
  return (
    <RadioCards
      label="Sheet size"
      options={sizes}
      value={v}
      onChange={(x) => {
        onChange?.(x);
        setV(x);
      }}
    />
  );
}

describe('RadioCards', () => {
  it.each([
    ['s', '{ArrowRight}', 'Medium'],
    ['s', '{ArrowDown}', 'Medium'],
    ['s', '{ArrowLeft}', 'Large'],
    ['s', '{ArrowUp}', 'Large'],
    ['l', '{ArrowRight}', 'Small'],
    ['m', '{Home}', 'Small'],
    ['m', '{End}', 'Large'],
  ])('from %s, %s checks and focuses %s', async (start, key, target) => {
    const user = userEvent.setup();
    render(<Radios start={start} />);
    await user.tab();
    await user.keyboard(key);
    const radio = screen.getByRole('radio', { name: target });
    expect(radio.getAttribute('aria-checked')).toBe('true');
    await vi.waitFor(() => expect(document.activeElement).toBe(radio));
    expect(screen.getAllByRole('radio').filter((r) => r.tabIndex === 0)).toEqual([radio]);
  });

  it('with nothing chosen the first card is the one way in, and Tab leaves the group at once', async () => {
    const user = userEvent.setup();
    render(
      <>
        <Radios />
        <button type="button">after</button>
      </>,
    );
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('radio', { name: 'Small' }));
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'after' }));
  });

  it('Space checks a card; pressing the checked card again does not report a change', async () => {
    const user = userEvent.setup();
    const heard = vi.fn();
    render(<Radios onChange={heard} />);
    await user.tab();
    await user.keyboard(' ');
    await user.click(screen.getByRole('radio', { name: 'Small' }));
    expect(heard.mock.calls).toEqual([['s']]);
  });

  it('is a labelled radio group whose hint and invalid mark are read with it', () => {
    render(<RadioCards label="Sheet size" hint="Pick one" error="Choose a size" options={sizes} value={null} onChange={() => {}} />);
    const group = screen.getByRole('radiogroup', { name: 'Sheet size' });
    expect(group.classList.contains('v3-radio-cards')).toBe(true);
    expect(group.getAttribute('aria-invalid')).toBe('true');
    expect(within(group).getByText('Choose a size').className).toBe('v3-err');
    const said = group.getAttribute('aria-describedby')!.split(' ').map((id) => document.getElementById(id)!.textContent);
    expect(said).toEqual(['Pick one', 'Choose a size']);
    // a card's name is its label; its hint is its description
    const small = screen.getByRole('radio', { name: 'Small' });
    expect(document.getElementById(small.getAttribute('aria-describedby')!)!.textContent).toBe('A4');
  });

  it('draws nothing without options', () => {
    const { container } = render(<RadioCards label="Size" options={[]} value={null} onChange={() => {}} />);
    expect(container.innerHTML).toBe('');
  });
});

describe('CheckCards', () => {
  function Checks() {
    const [v, setV] = useState<string[]>(['m']);
    return <CheckCards label="Sizes" options={sizes} values={v} onChange={setV} error={v.length ? undefined : 'Pick at least one'} />;
  }

  it('is a group of check boxes, each in the tab order, toggled with Space and Enter', async () => {
    const user = userEvent.setup();
    render(<Checks />);
    const group = screen.getByRole('group', { name: 'Sizes' });
    expect(group.classList.contains('v3-radio-cards')).toBe(true);
    await user.tab();
    await user.keyboard(' ');
    await user.tab();
    await user.keyboard('{Enter}');
    const state = screen.getAllByRole('checkbox').map((c) => c.getAttribute('aria-checked'));
    expect(state).toEqual(['true', 'false', 'false']);
  });

  it('marks every box invalid and names the error when the choice is wrong', async () => {
    const user = userEvent.setup();
    render(<Checks />);
    await user.click(screen.getByRole('checkbox', { name: 'Medium' }));
    for (const box of screen.getAllByRole('checkbox')) {
      expect(box.getAttribute('aria-invalid')).toBe('true');
      expect(box.getAttribute('aria-describedby')).toContain(screen.getByText('Pick at least one').id);
    }
  });
});

describe('UnderTabs', () => {
  const tabs = [
    { id: 'a', label: 'Brief' },
    { id: 'b', label: 'Work' },
    { id: 'c', label: 'Notes' },
  ];
  function Under() {
    const [v, setV] = useState('a');
    return <UnderTabs label="Parts" tabs={tabs} value={v} onChange={setV} />;
  }

  it('is a tab list of class v3-utabs where ArrowLeft on the first chooses the last, End and Home the ends', async () => {
    const user = userEvent.setup();
    render(<Under />);
    expect(screen.getByRole('tablist', { name: 'Parts' }).classList.contains('v3-utabs')).toBe(true);
    await user.tab();
    await user.keyboard('{ArrowLeft}');
    expect(screen.getByRole('tab', { name: 'Notes', selected: true })).toBe(document.activeElement);
    await user.keyboard('{Home}');
    expect(screen.getByRole('tab', { name: 'Brief', selected: true })).toBe(document.activeElement);
    await user.keyboard('{End}{ArrowRight}{ArrowRight}');
    expect(screen.getByRole('tab', { name: 'Work', selected: true })).toBe(document.activeElement);
  });

  it('inside a panel frame with tabs of its own it shows as pills', async () => {
    const user = userEvent.setup();
    render(
      <FrameHasTabs.Provider value>
        <Under />
      </FrameHasTabs.Provider>,
    );
    expect(screen.queryByRole('tablist')).toBeNull();
    const group = screen.getByRole('group', { name: 'Parts' });
    expect(group.className).toContain('v3-pills');
    expect(group.className).toContain('v3-utabs');
    await user.click(screen.getByRole('button', { name: 'Notes' }));
    expect(screen.getByRole('button', { name: /Notes/, pressed: true })).toBeTruthy();
  });
});
