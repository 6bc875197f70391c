import { describe, expect, it } from 'vitest';
import { appendReelToKeptEasel, appendToKeptEasel, type KeptDeps } from '../../../src/frame/sheet/kept';
import { layersOf, linkClips, parseScene, reelLayout, stampAuthorship, stampKept, type SheetElement } from '../../../src/frame/sheet/scene';
import { sketchbookLine } from '../../../src/modules/Easel/sketchbookLine';
import { voiceNote, voiceType } from '../../../src/modules/Easel/voice';

const el = (id: string, type: string, more: Partial<SheetElement> = {}): SheetElement => ({ id, type, x: 0, y: 0, width: 10, height: 10, ...more });

function keptStore(text: string | null) {
  const saves: string[] = [];
  const deps: KeptDeps = {
    load: async () => text,
    save: async (_u, _r, json) => void saves.push(json),
    measure: async () => ({ width: 720, height: 360 }),
  };
  return { deps, saves };
}

describe('opening a sheet', () => {
  it('gives clipped pictures without a link their source as link', () => {
    const scene = parseScene(JSON.stringify({ elements: [el('a', 'image', { customData: { source: 'https://x.in/p' } }), el('b', 'image', { link: 'https://y.in', customData: { source: 'https://x.in/q' } })] }));
    expect(linkClips(scene.elements).map((e) => e.link)).toEqual(['https://x.in/p', 'https://y.in']);
  });
  it('refuses text that is not JSON', () => {
    expect(() => parseScene('{not json')).toThrow();
  });
});

describe('authorship', () => {
  it('stamps only elements without an author, saying how each came', () => {
    const out = stampAuthorship(
      [
        el('a', 'freedraw'),
        el('b', 'image', { customData: { caption: 'Lesson 3' } }),
        el('c', 'text', { text: 'Lesson 3' }),
        el('d', 'image'),
        el('e', 'rectangle', { customData: { paper: true } }),
        el('f', 'text', { customData: { origin: 'observe' } }),
        el('g', 'line', { customData: { by: 'ai:tutor', origin: 'drawn', at: 1 } }),
      ],
      'asha',
      99,
    );
    expect(out.map((e) => [e.customData!.by, e.customData!.origin, e.customData!.at])).toEqual([
      ['asha', 'drawn', 99],
      ['asha', 'clip', 99],
      ['asha', 'clip', 99],
      ['asha', 'picture', 99],
      ['asha', 'paper', 99],
      ['asha', 'observe', 99],
      ['ai:tutor', 'drawn', 1],
    ]);
  });
  it('keeps the first stamp of an element while the sheet stays open', () => {
    const kept = new Map();
    const first = stampKept([el('a', 'freedraw')], 'asha', kept, 5);
    const again = stampKept([el('a', 'freedraw')], 'asha', kept, 9);
    expect(first[0]!.customData!.at).toBe(5);
    expect(again[0]!.customData!.at).toBe(5);
  });
});

describe('the layers summary', () => {
  it('reads observe, the last clip caption, voice and drawing', () => {
    const layers = layersOf([
      el('a', 'image', { customData: { origin: 'clip', caption: 'first' } }),
      el('b', 'image', { customData: { origin: 'clip', caption: 'second' } }),
      el('c', 'image', { customData: { origin: 'clip' } }),
      el('d', 'text', { customData: { voice: { data: 'x' } } }),
      el('e', 'freedraw', { isDeleted: true }),
    ]);
    expect(layers).toEqual({ clip: 'second', observe: false, voice: true, drawing: false });
  });
});

describe('adding to a kept Easel', () => {
  it('puts a picture 40 below what is drawn, 360 wide, with its caption 8 below', async () => {
    const { deps, saves } = keptStore(JSON.stringify({ elements: [el('a', 'rectangle', { y: 100, height: 50 })], files: {} }));
    await appendToKeptEasel('asha', 'abc', { dataURL: 'data:image/png;base64,AAAA', source: 'https://x.in/p', caption: 'Lesson' }, deps);
    const scene = JSON.parse(saves[0]!);
    const [, image, caption] = scene.elements;
    expect([image.x, image.y, image.width, image.height, image.link]).toEqual([0, 190, 360, 180, 'https://x.in/p']);
    expect([caption.type, caption.y, caption.fontSize, caption.text]).toEqual(['text', 378, 14, 'Lesson']);
    expect(scene.files[image.fileId].mimeType).toBe('image/png');
    expect(image.customData).toMatchObject({ source: 'https://x.in/p', caption: 'Lesson', origin: 'clip', by: 'asha' });
  });

  it('lays a reel in rows of four under its heading', async () => {
    const { deps, saves } = keptStore(null);
    const pictures = Array.from({ length: 5 }, (_, i) => ({ dataURL: 'data:image/jpeg;base64,AA', caption: `p${i}` }));
    await appendReelToKeptEasel('asha', 'abc', 'Process reel · week of 3 Feb', pictures, deps);
    const scene = JSON.parse(saves[0]!);
    expect(scene.elements[0]).toMatchObject({ type: 'text', x: 0, y: 80, fontSize: 28 });
    const images = scene.elements.filter((e: SheetElement) => e.type === 'image');
    expect(images.map((e: SheetElement) => [e.x, e.y])).toEqual([
      [0, 136],
      [400, 136],
      [800, 136],
      [1200, 136],
      [0, 136 + 180 + 80],
    ]);
  });

  it('rows start under the tallest picture of the row before', () => {
    expect(reelLayout([10, 50, 20, 5, 7], 0)).toEqual([
      { x: 0, y: 0 },
      { x: 400, y: 0 },
      { x: 800, y: 0 },
      { x: 1200, y: 0 },
      { x: 0, y: 130 },
    ]);
  });
});

describe('the sketchbook line', () => {
  const at = new Date(2025, 0, 31, 14, 5).getTime();
  const cases: { name: string; status: unknown; room: string; key: string | null; title?: string }[] = [
    { name: 'no answer yet', status: null, room: 'abc', key: null },
    { name: 'setting off', status: { on: false, rooms: { abc: { state: 'kept' } } }, room: 'abc', key: 'easel.local' },
    { name: 'kept', status: { on: true, rooms: { abc: { state: 'kept', at } } }, room: 'abc', key: 'easel.kept', title: 'easel.keptTitle' },
    { name: 'a marked sheet of the course', status: { on: true, rooms: { abc: { state: 'kept', at } } }, room: 'abc--mark-x', key: null },
    { name: 'no project', status: { on: true, rooms: { abc: { state: 'no-project' } } }, room: 'abc', key: 'easel.noProject' },
    { name: 'too large', status: { on: true, rooms: { abc: { state: 'too-large' } } }, room: 'abc', key: 'easel.tooLarge' },
    { name: 'error', status: { on: true, rooms: { abc: { state: 'error', error: 'boom (500)' } } }, room: 'abc', key: 'easel.notKept', title: 'boom (500)' },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const line = sketchbookLine(c.status, c.room);
      expect(line?.key ?? null).toBe(c.key);
      if (c.title !== undefined) expect(line?.title).toBe(c.title);
    });
  }
  it('shows the local hour and minute of the push', () => {
    expect(sketchbookLine({ on: true, rooms: { abc: { state: 'kept', at } } }, 'abc')?.values).toEqual({ time: '14:05' });
  });
});

describe('voice notes', () => {
  it('takes the first format the page supports', () => {
    expect(voiceType((t) => t === 'audio/webm' || t === 'audio/mp4')).toBe('audio/webm');
  });
  it('drops a recording under 0.8 s and keeps the type without parameters', () => {
    expect(voiceNote('audio/webm;codecs=opus', 'AA', 500, 1)).toBeNull();
    expect(voiceNote('audio/webm;codecs=opus', 'AA', 60_000, 1)).toEqual({ mime: 'audio/webm', data: 'AA', secs: 60, at: 1 });
  });
});
