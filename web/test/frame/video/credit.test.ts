import { describe, expect, it } from 'vitest';
import { translate } from '../../../src/i18n/lang';
import { creditParts, type Credit } from '../../../src/frame/video';

const credit = (extra: Partial<Credit>): Credit => ({
  lecturer: '',
  institute: '',
  source: '',
  licence: { id: '', label: '', url: '' },
  original: '',
  course: '',
  set: false,
  ...extra,
});

const line = (c: Credit, original = true) =>
  creditParts(c, 'Lines and weight', original)
    .map((p) => (p.key ? translate(p.key, p.values) : p.text) + (p.href ? ` <${p.href}>` : ''))
    .join(' · ');

describe('the credit line under a lesson video', () => {
  it.each([
    ['the lecturer and institute', credit({ lecturer: 'Asha Rao', institute: ' IIT Kelm ' }), 'Lecture: Asha Rao, IIT Kelm'],
    ['the video title without a lecturer', credit({ institute: ' ' }), 'Video: Lines and weight'],
    [
      'the standard YouTube licence by its own name, linked',
      credit({ lecturer: 'Asha Rao', source: 'A channel', licence: { id: 'youtube-standard', label: 'yt', url: 'https://www.youtube.com/t/terms' } }),
      'Lecture: Asha Rao · A channel · Licence: Standard YouTube Licence <https://www.youtube.com/t/terms>',
    ],
    [
      'an NPTEL course page, and the original video',
      credit({ lecturer: 'Asha Rao', source: 'NPTEL', licence: { id: 'cc-by-sa-4.0', label: 'CC BY-SA 4.0', url: '' }, original: 'https://www.youtube.com/watch?v=x', course: 'https://nptel.ac.in/courses/1' }),
      'Lecture: Asha Rao · NPTEL · Licence: CC BY-SA 4.0 · Original video on YouTube <https://www.youtube.com/watch?v=x> · The course on NPTEL <https://nptel.ac.in/courses/1>',
    ],
    ['addresses that are not https, or hold a blank, are left out', credit({ lecturer: 'A', original: 'http://www.youtube.com/x', course: 'https://site/a b' }), 'Lecture: A'],
  ])('%s', (_, c, want) => expect(line(c)).toBe(want));

  it('the students\' preview leaves out the original video', () => {
    expect(line(credit({ lecturer: 'A', original: 'https://www.youtube.com/watch?v=x', course: 'https://kelm.ac.in/c' }), false)).toBe('Lecture: A · The course page <https://kelm.ac.in/c>');
  });
});
