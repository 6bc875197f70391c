import { describe, expect, it } from 'vitest';
import { boardOfSvg, boardPixels, artboard, cleanSvg, nudgeStep, readVectorScene, snap, svgDocument, vectorScene } from '../../../src/modules/Vector/scene';
import { drawingName } from '../../../src/frame/exports';

const doc = (attrs: string, inner = '') => `<svg xmlns="http://www.w3.org/2000/svg" ${attrs}>${inner}</svg>`;

describe('the vector sheet', () => {
  it('carries the SVG as one locked picture and as itself, and reads back equal', () => {
    const svg = svgDocument(artboard('a3'), [
      { id: 'drawing', name: 'Drawing', hidden: false, inner: '<path d="M0,0L10,10" stroke="#1e1e1e"/>' },
      { id: 'ai', name: 'AI', hidden: true, inner: '' },
    ]);
    const text = vectorScene('a3', svg, 1234);
    const o = JSON.parse(text);
    expect(o).toMatchObject({ type: 'excalidraw', version: 2, source: 'kelm-studio-vector', appState: { viewBackgroundColor: '#ffffff' }, vector: { v: 1, board: 'a3', svg } });
    expect(o.elements).toHaveLength(1);
    expect(o.elements[0]).toMatchObject({ id: 'vector-artboard', x: 0, y: 0, width: 1123, height: 1587, locked: true, opacity: 100, fileId: 'vector-svg', customData: { origin: 'vector' }, version: 1, updated: 1234 });
    expect(o.files['vector-svg'].dataURL.startsWith('data:image/svg+xml;base64,')).toBe(true);
    const back = readVectorScene(text)!;
    expect(back.board).toBe('a3');
    expect(readVectorScene(vectorScene('a3', back.svg!, 1234))!.svg).toBe(back.svg);
    expect(back.svg).toContain('display="none"');
  });

  it('reads the picture file when the vector member is gone, with its Indian-script text intact', () => {
    const svg = doc('width="210mm" height="297mm" viewBox="0 0 210 297"', '<text>कोलम</text>');
    const o = JSON.parse(vectorScene('a4', svg));
    delete o.vector;
    const back = readVectorScene(JSON.stringify(o))!;
    expect(back.board).toBe('a4');
    expect(back.svg).toContain('कोलम');
  });

  it.each([
    ['no text', null, null],
    ['not JSON', '{oops', null],
    ['no SVG', '{"type":"excalidraw","elements":[]}', { board: 'a4', svg: null }],
    ['an unknown board with an A3 size', JSON.stringify({ vector: { board: 'x9', svg: doc('width="297mm" height="420mm"') } }), 'a3'],
    ['a named board', JSON.stringify({ vector: { svg: doc('data-board="phone" width="1" height="1"') } }), 'phone'],
  ])('reads %s', (_name, text, want) => {
    const got = readVectorScene(text as string | null);
    if (typeof want === 'string') expect(got?.board).toBe(want);
    else expect(got).toEqual(want);
  });

  it('sizes the board picture in pixels and the nudge by a fifth of the snap step', () => {
    expect(boardPixels(artboard('laser'))).toEqual({ width: 2268, height: 1512 });
    expect(boardPixels(artboard('phone'))).toEqual({ width: 390, height: 844 });
    expect([nudgeStep(artboard('a4'), false), nudgeStep(artboard('a4'), true), nudgeStep(artboard('phone'), false), nudgeStep(artboard('phone'), true)]).toEqual([1, 10, 0.8, 8]);
  });

  it.each([
    [12.4, 5, 10],
    [12.6, 5, 15],
    [-2.4, 5, 0],
    [0.3000004, 0.1, 0.3],
    [6.1, 4, 8],
  ])('snaps %d to the step %d as %d, never −0', (v, step, want) => {
    const got = snap(v, step);
    expect(got).toBe(want);
    expect(Object.is(got, -0)).toBe(false);
  });

  it('escapes attribute values of the frame', () => {
    const svg = svgDocument(artboard('phone'), [{ id: 'drawing', name: 'A "&<b', hidden: false, inner: '' }]);
    expect(svg).toContain('data-layer="A &quot;&amp;&lt;b"');
    expect(svg).toContain('width="390" height="844" viewBox="0 0 390 844" data-board="phone"');
  });

  it.each([
    ['design-101', 'laser', 'design-101-laser.svg'],
    ['a'.repeat(45) + '--mark-vector', 'a4', 'a'.repeat(40) + '-a4.svg'],
    ['कोलम', 'phone', 'drawing-phone.svg'],
  ] as const)('names the drawing of %s', (room, board, want) => expect(drawingName(room, board)).toBe(want));
});

describe('cleaning an SVG', () => {
  const hostile = doc(
    'width="600mm" height="400mm" onload="steal()"',
    '<script>alert(1)</script><foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject>' +
      '<defs><linearGradient id="g"/></defs><g onclick="run()" ONMOUSEOVER="x()"><rect fill="url(#g)" width="1" height="1"/>' +
      '<use href="#g"/><use xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="https://evil.example/a.svg#x"/>' +
      '<image href="file:///etc/passwd"/><a href="javascript:alert(1)"><path d="M0 0"/></a><svg:script xmlns:svg="http://www.w3.org/2000/svg">1</svg:script></g>',
  );

  it('removes scripts, foreign objects, event attributes and outside references, and keeps # references', () => {
    const clean = cleanSvg(hostile);
    for (const gone of ['<script', 'script>', 'foreignObject', 'onload', 'onclick', 'ONMOUSEOVER', 'evil.example', 'file:', 'javascript:']) expect(clean).not.toContain(gone);
    expect(clean).toContain('href="#g"');
    expect(clean).toContain('url(#g)');
    expect(clean).toContain('<path d="M0 0"');
  });

  it('is kept clean through the sheet', () => {
    const back = readVectorScene(vectorScene('laser', hostile));
    expect(back!.svg).not.toContain('script');
    expect(back!.svg).not.toContain('onclick');
    expect(boardOfSvg(back!.svg!)).toBe('laser');
  });

  it('answers nothing for text that is not SVG', () => {
    expect(cleanSvg('<html><script/></html>')).toBe('');
    expect(cleanSvg('not xml')).toBe('');
  });
});
