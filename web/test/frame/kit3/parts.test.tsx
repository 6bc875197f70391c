import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import jsQR from 'jsqr';
import { AiPanel, ClassCard, Icon, IndexNav, initials, KeyValues, LayerRow, LiveDot, MakeBar, NowStrip, OnlyYou, RoundIcon, SidePanel, TeachPane, TraceLayer, WallCard, WorkStrip } from '../../../src/frame/kit3';
import { QrCode } from '../../../src/frame/qrCode';
import { CATALOGUES, setLanguage } from '../../../src/i18n/lang';

afterEach(() => {
  cleanup();
  setLanguage('en');
});

/** Reads the drawn code back the way a phone would: paint the path's rectangles and decode the picture. */
function readQr(svg: SVGElement): string | null {
  const size = Number(svg.getAttribute('viewBox')!.split(' ')[2]);
  const scale = 4;
  const px = size * scale;
  const data = new Uint8ClampedArray(px * px * 4).fill(255);
  const d = svg.querySelector('path')!.getAttribute('d')!;
  for (const [, x, y, w] of d.matchAll(/M(\d+) (\d+)h(\d+)v1h-\d+z/g)) {
    for (let yy = Number(y) * scale; yy < (Number(y) + 1) * scale; yy++)
      for (let xx = Number(x) * scale; xx < (Number(x) + Number(w)) * scale; xx++) data.fill(0, (yy * px + xx) * 4, (yy * px + xx) * 4 + 3);
  }
  return jsQR(data, px, px)?.data ?? null;
}

describe('QrCode', () => {
  it.each(['https://lessons.kelmtest.ac.in/join?code=AB12', 'कक्षा 7 · ஓவியம் · చిత్రం'])('draws a code that reads back as %s', (text) => {
    render(<QrCode text={text} label="Join code" />);
    const svg = screen.getByRole('img', { name: 'Join code' }) as unknown as SVGElement;
    expect(svg.classList.contains('v3-qr')).toBe(true);
    expect(svg.getAttribute('shape-rendering')).toBe('crispEdges');
    expect(svg.querySelector('rect')!.getAttribute('fill')).toBe('#fff');
    expect(readQr(svg)).toBe(text);
  });

  it.each([['empty', ''], ['longer than any code holds', 'x'.repeat(3000)], ['far too long', 'क'.repeat(200_000)]])('draws nothing for text %s', (_, text) => {
    const { container } = render(<QrCode text={text} />);
    expect(container.innerHTML).toBe('');
  });
});

describe('layers', () => {
  it('the eye toggle says whether the layer shows and asks for the other state', async () => {
    const user = userEvent.setup();
    const show = vi.fn();
    const choose = vi.fn();
    render(<LayerRow name="Sketch" shown onShow={show} chosen onChoose={choose} />);
    const eye = screen.getByRole('button', { name: 'Show Sketch' });
    expect(eye.getAttribute('aria-pressed')).toBe('true');
    expect(eye.closest('.v3-lyr')!.classList.contains('is-chosen')).toBe(true);
    eye.focus();
    await user.keyboard('{Enter}');
    await user.click(screen.getByRole('button', { name: 'Sketch' }));
    expect(show.mock.calls).toEqual([[false]]);
    expect(choose).toHaveBeenCalledOnce();
  });

  it.each([
    [true, false, '●', 'shown'],
    [false, false, '○', 'hidden'],
    [true, true, '✎', 'drawing on this layer'],
  ])('a trace layer shown=%s drawing=%s is marked %s and read as %s', (shown, drawing, mark, state) => {
    render(<TraceLayer name="Trace 1" shown={shown} drawing={drawing} onShow={() => {}} />);
    const eye = screen.getByRole('button', { name: 'Show Trace 1' });
    expect(eye.textContent).toBe(mark);
    expect(eye.closest('.v3-lyr.v3-trace')!.textContent).toContain(state);
  });
});

describe('initials', () => {
  it.each([
    ['anita rao', 'AR'],
    ['  ravi   kumar  shetty ', 'RK'],
    ['Madhu', 'M'],
    ['कृति शर्मा', 'कृश'],
    ['', ''],
  ])('%j gives %j', (name, want) => expect(initials(name)).toBe(want));
});

describe('ClassCard', () => {
  it('shows the first faces as initials and counts the rest, skipping blank names', () => {
    render(<ClassCard name="Studio 2B" people={['anita rao', ' ', 'ravi kumar', 'sam', 'lee park', 'meera n', 'jo']} faces={3} />);
    const card = document.querySelector('.v3-class')!;
    expect(within(card as HTMLElement).getAllByRole('img').map((a) => [a.getAttribute('aria-label'), a.textContent])).toEqual([
      ['anita rao', 'AR'],
      ['ravi kumar', 'RK'],
      ['sam', 'S'],
    ]);
    expect(card.querySelector('.v3-av-more')!.textContent).toBe('+3 more');
  });

  it('opens from the keyboard when it can be opened', async () => {
    const user = userEvent.setup();
    const open = vi.fn();
    render(<ClassCard name="Studio 2B" people={['anita rao']} onOpen={open} />);
    await user.tab();
    await user.keyboard('{Enter}');
    expect(open).toHaveBeenCalledOnce();
  });
});

describe('content parts', () => {
  it('outside text stays text', () => {
    const evil = '<img src=x onerror=alert(1)>';
    render(
      <>
        <WallCard title={evil} by={evil} />
        <OnlyYou sharedWith={evil} />
        <KeyValues rows={[[evil, evil]]} />
      </>,
    );
    expect(document.querySelector('img[onerror]')).toBeNull();
    expect(screen.getAllByText(evil, { exact: false }).length).toBeGreaterThan(0);
  });

  it('OnlyYou says only you with a lock, or who it is shared with', () => {
    const { rerender, container } = render(<OnlyYou />);
    expect(container.querySelector('.v3-only')!.textContent).toBe('Only you');
    expect(container.querySelector('.v3-only svg')).not.toBeNull();
    rerender(<OnlyYou sharedWith="Studio 2B" />);
    expect(container.querySelector('.v3-only')!.textContent).toBe('Shared · with Studio 2B');
    rerender(<OnlyYou sharedWith="  " />);
    expect(container.querySelector('.v3-only')!.textContent).toBe('Only you');
  });

  it('KeyValues leaves out rows without a value and draws nothing without rows', () => {
    const { container, rerender } = render(<KeyValues rows={[['Due', 'Friday'], ['Room', null], ['Marks', 0]]} />);
    expect([...container.querySelectorAll('.v3-kv dt')].map((t) => t.textContent)).toEqual(['Due', 'Marks']);
    rerender(<KeyValues rows={[['Room', undefined]]} />);
    expect(container.innerHTML).toBe('');
  });

  it('AiPanel is a region named by its AI chip and title', () => {
    render(<AiPanel title="Draft outcomes">x</AiPanel>);
    const region = screen.getByRole('region', { name: 'AI Draft outcomes' });
    expect(region.className).toBe('v3-panel is-ai');
    expect(region.querySelector('.v3-chip.is-ai')!.textContent).toBe('AI');
  });

  it.each(['nosuch', 'constructor', 'toString'])('an unknown icon name %s draws nothing, round or not', (name) => {
    const { container } = render(
      <>
        <Icon name={name} />
        <RoundIcon name={name} label="x" />
      </>,
    );
    expect(container.innerHTML).toBe('');
  });

  it('a labelled round icon is an image; without a label it is hidden', () => {
    const { container } = render(
      <>
        <RoundIcon name="lock" label="Locked" />
        <RoundIcon name="home" />
      </>,
    );
    expect(screen.getByRole('img', { name: 'Locked' }).className).toBe('v3-ric');
    expect(container.querySelectorAll('.v3-ric')[1]!.getAttribute('aria-hidden')).toBe('true');
  });

  it('strips and bars with nothing in them draw nothing', () => {
    const { container } = render(
      <>
        <NowStrip />
        <WorkStrip>{[]}</WorkStrip>
        <MakeBar label="Make">{null}</MakeBar>
        <IndexNav label="On this page" entries={[]} onGo={() => {}} />
      </>,
    );
    expect(container.innerHTML).toBe('');
  });

  it('the teaching regions carry their names and classes', () => {
    render(
      <>
        <NowStrip>a</NowStrip>
        <WorkStrip>b</WorkStrip>
        <TeachPane title="Critique">c</TeachPane>
        <SidePanel title="Notes">d</SidePanel>
        <MakeBar label="Make">
          <button type="button">New</button>
        </MakeBar>
        <LiveDot />
      </>,
    );
    expect(screen.getByRole('region', { name: 'Now' }).className).toBe('v3-now');
    expect(screen.getByRole('region', { name: 'Your work' }).className).toBe('v3-work');
    expect(screen.getByRole('region', { name: 'Critique' }).className).toBe('v3-tpane');
    expect(screen.getByRole('complementary', { name: 'Notes' }).className).toBe('v3-sidep');
    expect(screen.getByRole('group', { name: 'Make' }).className).toBe('v3-mkbar');
    expect(screen.getByRole('img', { name: 'Live' }).className).toBe('v3-livedot');
  });

  it('IndexNav marks the part in view and goes to the one chosen', async () => {
    const user = userEvent.setup();
    const go = vi.fn();
    render(
      <IndexNav
        label="On this page"
        entries={[
          { id: 'a', label: 'Brief' },
          { id: 'b', label: 'Work' },
        ]}
        current="b"
        onGo={go}
      />,
    );
    const nav = screen.getByRole('navigation', { name: 'On this page' });
    expect(nav.className).toBe('v3-index');
    expect(within(nav).getByRole('button', { name: 'Work' }).getAttribute('aria-current')).toBe('location');
    expect(within(nav).getByRole('button', { name: 'Brief' }).getAttribute('aria-current')).toBeNull();
    await user.click(within(nav).getByRole('button', { name: 'Brief' }));
    expect(go).toHaveBeenCalledWith('a');
  });
});

describe('languages', () => {
  it.each(['hi', 'ta', 'te'] as const)('every word the new parts show has a %s translation', (lang) => {
    const keys = ['v3.ai', 'v3.qr', 'v3.layerShow', 'v3.traceOn', 'v3.traceOff', 'v3.traceEdit', 'teach4.now', 'teach4.andMore', 'bp.w.label', 'side.onlyYou', 'studio7.sharedWith', 'pl.live'];
    return import(`../../../src/i18n/i18n-${lang}.ts`).then((m: Record<string, Record<string, string>>) => {
      const table = Object.values(m)[0]!;
      expect(keys.filter((k) => !table[k])).toEqual([]);
    });
  });

  it('parts show their words in the language chosen', () => {
    const before = CATALOGUES.hi;
    CATALOGUES.hi = { ...before, 'teach4.now': 'अभी', 'side.onlyYou': 'केवल आप' };
    act(() => setLanguage('hi'));
    render(
      <>
        <NowStrip>a</NowStrip>
        <OnlyYou />
      </>,
    );
    expect(screen.getByRole('region', { name: 'अभी' })).toBeTruthy();
    expect(screen.getByText('केवल आप')).toBeTruthy();
    CATALOGUES.hi = before;
  });
});
