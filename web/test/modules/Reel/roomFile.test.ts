import { describe, expect, it } from 'vitest';
import { citationLine, mayUseHere, NEWER_ROOM_FILE, NOT_A_ROOM_FILE, readRoomFile, roomPictures, saveRoomFile, sheetTitle, type RoomFile } from '../../../src/modules/Reel/roomfile/roomFile';

const file = (over: Record<string, unknown> = {}) => JSON.stringify({ format: 'kelm-room', version: 1, course: { slug: 'abc', title: 'Studio 1' }, sheets: { easel: {} }, ...over });

describe('reading a room file', () => {
  const cases: [string, string, string | null][] = [
    ['version 1 of room abc', file(), null],
    ['a version below 1', file({ version: 0.5 }), null],
    ['version 2', file({ version: 2 }), NEWER_ROOM_FILE],
    ['the version as text', file({ version: '1' }), NOT_A_ROOM_FILE],
    ['no course slug', file({ course: { title: 'x' } }), NOT_A_ROOM_FILE],
    ['an empty slug', file({ course: { slug: '' } }), NOT_A_ROOM_FILE],
    ['another format', file({ format: 'excalidraw' }), NOT_A_ROOM_FILE],
    ['a list', '[1]', NOT_A_ROOM_FILE],
  ];
  for (const [name, text, error] of cases) {
    it(name, () => {
      const r = readRoomFile(text);
      if (error === null) expect('file' in r && r.file.course.slug).toBe('abc');
      else expect(r).toEqual({ error });
    });
  }
  it("gives the parser's own message for text that is not JSON", () => {
    const r = readRoomFile('{nope');
    expect('error' in r && r.error.length > 0 && r.error !== NOT_A_ROOM_FILE).toBe(true);
  });
});

describe('the viewer', () => {
  it('titles the sheets', () => {
    expect(['easel', 'idea-b-20250131-0930', 'mark-design', 'notes'].map(sheetTitle)).toEqual([
      { key: 'rf.easel' },
      { key: 'rf.idea', values: { l: 'B' } },
      { key: 'rf.marked', values: { tool: 'design' } },
      { text: 'notes' },
    ]);
  });
  it('offers the Easel only inside the same room', () => {
    const f = (readRoomFile(file()) as { file: RoomFile }).file;
    expect(mayUseHere(f, { user: 'ana', room: 'abc' })).toBe(true);
    expect(mayUseHere(f, { user: 'ana', room: 'xyz' })).toBe(false);
    expect(mayUseHere(f, null)).toBe(false);
    expect(mayUseHere({ ...f, sheets: { 'mark-x': {} } }, { user: 'ana', room: 'abc' })).toBe(false);
  });
  it('shows only pictures that are image data addresses', () => {
    const f = (readRoomFile(file({ pictures: { lessons: 'data:image/jpeg;base64,AA', odd: 'https://x.in/a.jpg', n: 3 } })) as { file: RoomFile }).file;
    expect(roomPictures(f)).toEqual([['lessons', 'data:image/jpeg;base64,AA']]);
  });
  it('writes citation lines as the shelf does', () => {
    const words = { licence: 'Licence', unknown: 'not stated' };
    expect(citationLine({ author: 'A. Rao', year: '1999', title: 'Stepwells', site: 'Archnet', url: 'https://a.in', licence: 'CC BY 4.0' }, words)).toBe(
      'A. Rao (1999). Stepwells. Archnet. https://a.in. Licence: CC BY 4.0.',
    );
    expect(citationLine({ year: '1999', url: 'https://a.in' }, words)).toBe('https://a.in. https://a.in. Licence: not stated.');
  });
  it('saves the room through room_export with its owner, slug, title and project', async () => {
    const calls: [string, Record<string, unknown>][] = [];
    const path = await saveRoomFile(async (a) => (calls.push(['room_export', { ...a }]), '/home/ana/Documents/Kelm Studio/abc-20250131-0905.kelmroom'), { user: 'ana', room: 'abc', title: 'Studio 1', project: null });
    expect(path).toMatch(/abc-20250131-0905\.kelmroom$/);
    expect(calls).toEqual([['room_export', { user: 'ana', room: 'abc', title: 'Studio 1', project: null }]]);
  });
});
