import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { FieldKitDialog, ScanDialog, type SheetTarget } from '../../../src/modules/PhoneCapture';
import { fieldFileName, rescueFieldItems, type ExportsCore } from '../../../src/frame/exports';
import { layFieldBatch, minutesLeft } from '../../../src/modules/PhoneCapture/capture';
import type { SheetElement } from '../../../src/frame/sheet';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('scan link time', () => {
  it.each([
    [90_000, 2],
    [60_000, 1],
    [61_000, 2],
    [400, 0],
    [0, 0],
    [-5_000, 0],
  ])('%i ms left shows %i minutes', (ms, m) => expect(minutesLeft(1_000_000 + ms, 1_000_000)).toBe(m));
});

describe('field items saved on this computer', () => {
  it.each([
    ['voice', 'audio/ogg', 'field-voice.webm'],
    ['voice', 'audio/webm;codecs=opus', 'field-voice.webm'],
    ['voice', 'audio/mp4', 'field-voice.m4a'],
    ['voice', 'audio/aac', 'field-voice.m4a'],
    ['sketch', 'image/png', 'field-sketch.png'],
    ['photo', 'image/jpeg', 'field-photo.jpg'],
    ['photo', undefined, 'field-photo.jpg'],
  ])('%s of %s is %s', (type, mime, name) => expect(fieldFileName(type, mime)).toBe(name));

  it('counts only what was saved', async () => {
    const names: string[] = [];
    const io = {
      labSaveFile: async (filename: string) => {
        names.push(filename);
        if (filename.endsWith('.jpg')) throw new Error('disk full');
        return '/x';
      },
    } as unknown as ExportsCore;
    const n = await rescueFieldItems(
      [
        { type: 'voice', mime: 'audio/ogg', data: 'AA' },
        { type: 'photo', mime: 'image/jpeg', data: 'BB' },
      ],
      io,
    );
    expect([n, names]).toEqual([1, ['field-voice.webm', 'field-photo.jpg']]);
  });
});

const el = (x: number, y: number, width: number, height: number, extra: Partial<SheetElement> = {}): SheetElement => ({ id: `e${x}`, type: 'rectangle', x, y, width, height, ...extra });
const texts = (els: SheetElement[]) => els.filter((e) => e.type === 'text').map((e) => e.text);

describe('field items on the sheet', () => {
  const photo = {
    type: 'photo',
    mime: 'image/jpeg',
    data: 'PHOTO',
    at: '2027-02-14T10:30:00Z',
    note: 'Bench by the gate',
    people: true,
    consent: { note: 'Asha, spoken', at: '2027-02-14T10:31:00Z', voice: 'VOICE', voiceMime: 'audio/ogg' },
  };

  it('a photo with people and spoken consent gets a three-line caption and a consent voice note under it', () => {
    const drawn = [el(0, 50, 300, 100), el(400, 10, 100, 100), el(900, 0, 10, 10, { isDeleted: true })];
    const laid = layFieldBatch(drawn, [photo], [{ width: 800, height: 600 }], null, Date.parse('2027-02-14T11:00:00Z'));
    // The heading goes 240 right of what is drawn (deleted elements aside), at its top.
    const heading = laid.elements[0]!;
    expect([heading.x, heading.y, heading.text?.startsWith('Observe · ')]).toEqual([740, 10, true]);
    const image = laid.elements.find((e) => e.type === 'image')!;
    expect([image.x, image.y, image.width, image.height]).toEqual([740, 70, 360, 270]);
    expect(image.customData).toMatchObject({ observe: true, people: true, consent: { note: 'Asha, spoken', at: '2027-02-14T10:31:00Z' }, blurred: false });
    const caption = laid.elements.find((e) => e.type === 'text' && e.text?.startsWith('Photo · '))!;
    expect(caption.text!.split('\n').slice(1)).toEqual(['Bench by the gate', 'Consent recorded: Asha, spoken']);
    // Under the picture: 270 + 40 + 3 × 20 below its top, the spoken consent 20 above that.
    const spoken = laid.elements.find((e) => e.text === '🎙 Their spoken consent')!;
    expect(spoken.y).toBe(70 + 270 + 40 + 60 - 20);
    expect(spoken.customData).toMatchObject({ voice: { mime: 'audio/ogg', data: 'VOICE', secs: 0 }, consentFor: laid.files[0]!.id });
    expect(laid.anchor).toEqual({ x: 740, y: 70 + 270 + 40 + 60 + 40 });
  });

  it('without consent the faces are blurred', () => {
    const laid = layFieldBatch([], [{ ...photo, consent: null }], [{ width: 4, height: 3 }], null, 0);
    expect(texts(laid.elements).at(-1)!.split('\n').at(-1)).toBe('Faces blurred (no consent recorded)');
    expect(laid.elements.find((e) => e.type === 'image')!.customData).toMatchObject({ blurred: true, consent: null });
  });

  it('two batches stack under one heading; a new opening starts a new heading right of everything', () => {
    const voice = { type: 'voice', mime: 'audio/ogg', data: 'V', secs: 75, at: '2027-02-14T10:30:00Z' };
    const first = layFieldBatch([], [voice], [null], null, 0);
    expect(first.anchor).toEqual({ x: 0, y: 60 + 50 });
    expect(first.elements[1]!.text).toMatch(/^🎙 Voice note 1:15 · /);
    const second = layFieldBatch(first.elements, [{ ...voice, note: 'wind' }], [null], first.anchor, 0);
    expect(second.elements.some((e) => e.text?.startsWith('Observe'))).toBe(false);
    expect([second.elements[0]!.y, second.anchor.y]).toEqual([110, 190]);
    const all = [...first.elements, ...second.elements];
    const again = layFieldBatch(all, [voice], [null], null, 0);
    expect(again.elements[0]!.text).toMatch(/^Observe/);
    expect(again.elements[0]!.x).toBeGreaterThan(Math.max(...all.map((e) => e.x + e.width)));
  });
});

type Reply = (path: string, method: string) => unknown;

function core(reply: Reply) {
  const c = makeFakeCore((cmd, args) => {
    if (cmd === 'gateway') return reply(String(args.path), String(args.method ?? 'GET'));
    if (cmd === 'lab_save_file') return '/home/sam/Documents/Kelm Studio/lab/phone-photo.jpg';
    return null;
  });
  setBridge(c.bridge);
  return c;
}

const sheetOf = (place: SheetTarget['placePicture'] = async () => {}): SheetTarget & { added: SheetElement[] } => {
  const added: SheetElement[] = [];
  return { added, placePicture: place, elements: async () => [...added], add: async (els) => void added.push(...els) };
};

const gatewayPaths = (c: ReturnType<typeof core>) => c.named('gateway').map((a) => `${String(a.method ?? 'GET')} ${String(a.path)}`);

describe('Scan a sketch', () => {
  beforeEach(() => vi.useFakeTimers());

  it('shows the code and minutes left, places the photo with its caption, closes and sends no end', async () => {
    let polls = 0;
    const c = core((path, method) => {
      if (method === 'POST' && path === '/v1/courses/form/scan') return { id: 's1', url: 'https://lessons.example/s/1', until: Date.now() + 90_000 };
      if (path === '/v1/courses/form/scan/s1') return ++polls < 2 ? {} : { picture: 'UElD', mime: 'image/png' };
      return {};
    });
    const placed: { dataURL: string; caption?: string | null }[] = [];
    const close = vi.fn();
    const view = render(<ScanDialog course="form" sheet={sheetOf(async (p) => void placed.push(p))} close={close} />);
    expect(screen.getByRole('status').textContent).toBe('Making your link…');
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('img', { name: 'A QR code with your one-time link' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Waiting for the photo (the link works for 2 more min)…');
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(placed).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(placed[0]!.dataURL).toBe('data:image/png;base64,UElD');
    expect(placed[0]!.caption).toMatch(/^Scanned sketch · /);
    expect(close).toHaveBeenCalled();
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(gatewayPaths(c).filter((p) => p.endsWith('/end'))).toEqual([]);
    expect(polls).toBe(2);
  });

  it('a link made slowly tells its minutes from when it was made, not from when the dialog opened', async () => {
    core((path, method) => {
      if (method === 'POST' && path === '/v1/courses/form/scan')
        return new Promise((r) => setTimeout(() => r({ id: 's1', url: 'https://x/s', until: Date.now() + 600_000 }), 1_500));
      return {};
    });
    render(<ScanDialog course="form" sheet={sheetOf()} close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(1_500));
    expect(screen.getByRole('status').textContent).toBe('Waiting for the photo (the link works for 10 more min)…');
  });

  it('closing before the photo came ends the capture; an ended link says so while polling goes on', async () => {
    let polls = 0;
    const c = core((path, method) => {
      if (method === 'POST' && path === '/v1/courses/form/scan') return { id: 's1', url: 'https://x/s', until: Date.now() + 1_000 };
      if (path === '/v1/courses/form/scan/s1') {
        polls++;
        throw new Error('this capture has ended (410)');
      }
      return {};
    });
    const view = render(<ScanDialog course="form" sheet={sheetOf()} close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    expect([polls, screen.getByRole('status').textContent]).toEqual([2, 'This link has ended. Close and scan again for a new one.']);
    expect(polls).toBe(2);
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(gatewayPaths(c).filter((p) => p.startsWith('POST'))).toEqual(['POST /v1/courses/form/scan', 'POST /v1/courses/form/scan/s1/end']);
  });

  it('a photo that cannot be placed is saved on this computer', async () => {
    const c = core((path, method) => {
      if (method === 'POST' && path === '/v1/courses/form/scan') return { id: 's1', url: 'https://x/s', until: Date.now() + 600_000 };
      if (path === '/v1/courses/form/scan/s1') return { picture: 'UElD' };
      return {};
    });
    render(<ScanDialog course="form" sheet={sheetOf(async () => Promise.reject(new Error('no canvas')))} close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(c.named('lab_save_file')).toEqual([{ filename: 'phone-photo.jpg', data: 'UElD' }]);
    expect(screen.getByRole('status').textContent).toBe('The photo came, but could not be put on your Easel. It is saved on this computer: /home/sam/Documents/Kelm Studio/lab/phone-photo.jpg');
  });

  it('a capture that cannot be opened shows the error without its status', async () => {
    core(() => {
      throw new Error('[kelm-nope] Scanning is off for this course (403)');
    });
    render(<ScanDialog course="form" sheet={sheetOf()} close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('alert').textContent).toBe('Scanning is off for this course');
  });
});

describe('Field kit', () => {
  beforeEach(() => vi.useFakeTimers());

  it('polls every 3 s but never two at once, counts what arrived, and always ends on closing', async () => {
    let answer: (v: unknown) => void = () => {};
    let polls = 0;
    const c = core((path, method) => {
      if (method === 'POST' && path === '/v1/courses/form/field') return { id: 'f1', url: 'https://x/f' };
      if (path === '/v1/courses/form/field/f1') {
        polls++;
        return polls === 1 ? new Promise((r) => (answer = r)) : { items: [] };
      }
      return {};
    });
    const sheet = sheetOf();
    const view = render(<FieldKitDialog course="form" sheet={sheet} anchorKey="sam\nform" close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(() => vi.advanceTimersByTimeAsync(9_100));
    expect(polls).toBe(1);
    expect(screen.getByRole('status').textContent).toBe('Waiting for the phone… keep this open while you are out.');
    await act(async () => answer({ items: [{ type: 'voice', mime: 'audio/webm', data: 'V', secs: 3 }, { type: 'voice', mime: 'audio/webm', data: 'W', secs: 4 }] }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('status').textContent).toBe('2 arrived on the Easel.');
    expect(texts(sheet.added).filter((t) => t?.startsWith('🎙'))).toHaveLength(2);
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(polls).toBe(2);
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(gatewayPaths(c).filter((p) => p.endsWith('/end'))).toEqual(['POST /v1/courses/form/field/f1/end']);
  });
});
