import { describe, expect, it } from 'vitest';
import type { SheetElement } from '../../../src/frame/sheet/scene';
import { emptyScene } from '../../../src/frame/sheet/scene';
import {
  easelReducer,
  easelStart,
  escapeCloses,
  marksKey,
  menuItems,
  openingFrom,
  selectedVoiceOf,
  writeFor,
  type EaselState,
  type MenuFacts,
} from '../../../src/modules/Easel/easelModel';

const failed = (e: string) => `cannot open: ${e}`;
const el = (id: string, over: Partial<SheetElement> = {}): SheetElement => ({ id, type: 'rectangle', x: 0, y: 0, width: 10, height: 10, ...over });
const open = (s: EaselState = easelStart(800)) => easelReducer(s, { kind: 'opened', opening: { state: 'open', scene: emptyScene() } });
const note = { mime: 'audio/webm', data: 'AAAA', secs: 3, at: 0 };

describe('the sheet as it opens', () => {
  it('is empty when nothing is stored, the stored scene when it reads, and empty with the reason when it does not', () => {
    expect(openingFrom(null, failed)).toEqual({ state: 'open', scene: emptyScene() });
    expect(openingFrom(undefined, failed)).toEqual({ state: 'open', scene: emptyScene() });
    const stored = { ...emptyScene(), elements: [el('a')] };
    const read = openingFrom(JSON.stringify(stored), failed);
    expect(read.state === 'open' && read.scene.elements.map((e) => e.id)).toEqual(['a']);
    const bad = openingFrom('{not json', failed);
    expect(bad).toMatchObject({ state: 'open', scene: emptyScene() });
    expect(bad.state === 'open' && bad.error).toMatch(/^cannot open: /);
  });

  it('starts opening, in sketch mode, and wide only past 640 pixels', () => {
    expect(easelStart(641)).toMatchObject({ opening: { state: 'opening' }, mode: 'sketch', wide: true, ready: false });
    expect(easelStart(640).wide).toBe(false);
  });
});

describe("the Easel's changes", () => {
  it('keeps the same state when nothing changed, so nothing draws again', () => {
    const s = open();
    const same = [
      easelReducer(s, { kind: 'changed', layers: { ...s.layers }, voice: null }),
      easelReducer(s, { kind: 'wide', wide: true }),
      easelReducer(s, { kind: 'dialog', dialog: 'drafting', open: false }),
      easelReducer(s, { kind: 'toSketch' }),
    ];
    for (const next of same) expect(next).toBe(s);
  });

  it('follows the layers and the voice note selected', () => {
    const s = easelReducer(open(), { kind: 'changed', layers: { clip: 'Plan', observe: false, voice: true, drawing: false }, voice: note });
    expect(s.layers.clip).toBe('Plan');
    expect(s.selectedVoice).toBe(note);
    expect(easelReducer(s, { kind: 'changed', layers: { ...s.layers }, voice: null }).layers).toBe(s.layers);
  });

  it('goes to vector mode with the scene kept and the canvas gone, and back', () => {
    const ready = easelReducer(open(), { kind: 'ready' });
    const scene = { ...emptyScene(), elements: [el('kept')] };
    const vector = easelReducer(ready, { kind: 'toVector', scene });
    expect(vector).toMatchObject({ mode: 'vector', ready: false, opening: { state: 'open', scene } });
    expect(easelReducer(vector, { kind: 'toVector', scene: emptyScene() })).toBe(vector);
    const sketch = easelReducer(vector, { kind: 'toSketch' });
    expect(sketch).toMatchObject({ mode: 'sketch', opening: { scene } });
  });

  it('does not change mode while the sheet is opening', () => {
    const s = easelStart(800);
    expect(easelReducer(s, { kind: 'toVector', scene: emptyScene() })).toBe(s);
  });

  it('takes a sheet written outside into the scene the canvas opens with', () => {
    const s = open();
    const stored = { ...emptyScene(), elements: [el('added')] };
    const next = easelReducer(s, { kind: 'takenIn', stored, how: 'added' });
    expect(next.opening.state === 'open' && next.opening.scene.elements.map((e) => e.id)).toEqual(['added']);
    const opening = easelStart(800);
    expect(easelReducer(opening, { kind: 'takenIn', stored, how: 'replaced' })).toBe(opening);
  });

  it('opens and closes its dialogs and says what failed', () => {
    let s = open();
    s = easelReducer(s, { kind: 'dialog', dialog: 'sendingToLab', open: true });
    s = easelReducer(s, { kind: 'phone', phone: 'field' });
    s = easelReducer(s, { kind: 'pin', pinning: { charrette: { id: 'c1', title: 'Bus stop' }, title: 'Bus stop' } });
    s = easelReducer(s, { kind: 'alert', text: 'no room' });
    expect(s).toMatchObject({ sendingToLab: true, phone: 'field', pinning: { title: 'Bus stop' }, message: { text: 'no room', alert: true } });
    s = easelReducer(s, { kind: 'phone', phone: null });
    s = easelReducer(s, { kind: 'pin', pinning: null });
    expect(s).toMatchObject({ phone: null, pinning: null, sendingToLab: true });
  });
});

describe('the rules the Easel follows', () => {
  it.each([
    ['for this sheet', { user: 'sam', room: 'form', how: 'added' }, 'added'],
    ['replacing it', { user: 'sam', room: 'form', how: 'replaced' }, 'replaced'],
    ["another person's sheet", { user: 'ravi', room: 'form', how: 'added' }, null],
    ['another room', { user: 'sam', room: 'space', how: 'added' }, null],
    ['another kind of write', { user: 'sam', room: 'form', how: 'saved' }, null],
    ['nothing', null, null],
  ])('a sheet written: %s', (_, d, how) => expect(writeFor(d, 'sam', 'form', new Set())).toBe(how));

  it('hears a sheet written once, though it comes both as an event and on the channel', () => {
    const heard = new Set<unknown>();
    const d = { user: 'sam', room: 'form', how: 'added', id: 7 };
    expect([writeFor(d, 'sam', 'form', heard), writeFor(d, 'sam', 'form', heard)]).toEqual(['added', null]);
  });

  it.each([
    ['on the sheet, nothing selected', null, { activeTool: { type: 'selection' } }, true],
    ['before the canvas is ready', null, undefined, true],
    ['typing', { editable: true, inControl: false }, undefined, false],
    ['in a menu or dialog', { editable: false, inControl: true }, { activeTool: { type: 'selection' } }, false],
    ['with a shape selected', null, { selectedElementIds: { a: true }, activeTool: { type: 'selection' } }, false],
    ['with a drawing tool', null, { activeTool: { type: 'freedraw' } }, false],
    ['editing text', null, { editingTextElement: {}, activeTool: { type: 'selection' } }, false],
  ])('Escape %s', (_, target, canvas, closes) => expect(escapeCloses(target, canvas)).toBe(closes));

  it('plays the voice note only when it alone is selected and holds a recording', () => {
    const all = [el('v', { customData: { voice: note } }), el('w', { customData: { voice: { ...note, data: '' } } }), el('x')];
    expect(selectedVoiceOf(all, ['v'])).toBe(note);
    expect(selectedVoiceOf(all, ['v', 'x'])).toBeNull();
    expect(selectedVoiceOf(all, ['w'])).toBeNull();
    expect(selectedVoiceOf(all, ['x'])).toBeNull();
  });

  const facts = (over: Partial<MenuFacts> = {}): MenuFacts => ({ clip: false, wide: true, mode: 'sketch', ideas: null, course: true, open: true, teaches: false, ...over });
  it.each([
    ['a student in a course', {}, ['scan', 'field', 'lab']],
    ['a teacher', { teaches: true }, ['scan', 'field', 'lab', 'draft']],
    ['in vector mode', { mode: 'vector' as const }, ['lab']],
    ['while opening', { open: false }, []],
    ['with no course', { course: false, clip: true }, []],
    ['narrow with a clip', { course: false, clip: true, wide: false }, ['clip']],
    ['one idea, two set aside', { course: false, ideas: { count: 0, aside: 2 } }, ['tryAnother', 'setAside']],
    ['ideas being tried', { course: false, ideas: { count: 2, aside: 1 } }, ['sideBySide']],
  ])('the menu %s', (_, over, items) => expect(menuItems(facts(over))).toEqual(items));

  it.each([
    [{ drawing: true, voice: true }, 'easel.marksBoth'],
    [{ drawing: true, voice: false }, 'easel.marksDrawing'],
    [{ drawing: false, voice: true }, 'easel.marksVoice'],
    [{ drawing: false, voice: false }, 'easel.marksNone'],
  ])('marks %j', (l, key) => expect(marksKey({ clip: null, observe: false, ...l })).toBe(key));
});
