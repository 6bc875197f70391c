import { describe, expect, it } from 'vitest';
import { readKeptPictures, roomPaneKeys, stagePicture } from '../../../src/modules/LessonRoom/keptPictures';

const jpeg = 'data:image/jpeg;base64,/9j/AA==';

describe("the room panes' kept pictures", () => {
  it("asks for every tool's pane of the room", () => {
    expect(roomPaneKeys('abc')).toEqual(['abc-lessons', 'abc-kelmhub', 'abc-design', 'abc-sketch', 'abc-ai']);
  });

  it.each([
    ['one kept, one not', { 'abc-lessons': jpeg }, { 'abc-lessons': jpeg }],
    ['a key not asked for', { 'abc-lessons': jpeg, 'xyz-lessons': jpeg }, { 'abc-lessons': jpeg }],
    ['not a JPEG picture address', { 'abc-lessons': 'data:image/png;base64,AAAA', 'abc-design': 'https://x/y.jpg', 'abc-ai': 7 }, {}],
    ['an empty picture', { 'abc-lessons': 'data:image/jpeg;base64,' }, {}],
    ['an empty answer (signed out)', {}, {}],
    ['a failed call', null, {}],
    ['a list', [jpeg], {}],
  ])('%s', (_, answer, want) => {
    expect(readKeptPictures(answer, ['abc-lessons', 'abc-design', 'abc-ai'])).toEqual(want);
  });

  it('the stage shows the front pane\'s kept picture, else asks for its dated desk picture', () => {
    const kept = { 'abc-lessons': jpeg };
    expect(stagePicture(kept, 'abc-lessons')).toEqual({ picture: jpeg });
    expect(stagePicture(kept, 'abc-design')).toEqual({ askDesk: true });
  });
});
