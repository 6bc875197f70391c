import { describe, expect, it } from 'vitest';
import {
  classicFileAddress,
  displayName,
  mapAddress,
  messageWords,
  nameSuffixKey,
  partWords,
  pieceName,
  readerAddress,
  runName,
  shownProjects,
  sizeText,
  stateChip,
  versionPictures,
  workGroups,
  type ProjectRow,
} from '../../../src/modules/Projects/rules';
import { ApiError, errorText } from '../../../src/frame/apiCore';
import { translate } from '../../../src/i18n/lang';

describe('names and messages', () => {
  it.each([
    ['github--someone--tool', 'someone/tool'],
    ['github--a--b--c', 'a/b--c'],
    ['github---x--y', 'Github X Y'],
    ['course-urban-design-team-a1b2c3', 'Urban Design'],
    ['course-starter', 'Starter'],
    ['my_first--project', 'My First Project'],
    ['studio-team-A1B2C3', 'Studio Team A1B2C3'],
  ])('%s shows as %s', (name, shown) => expect(displayName(name)).toBe(shown));

  it.each([
    ['Sketchbook: easel', { key: 'gh.m.easel', values: {} }],
    ['sketchbook: IDEA b', { key: 'gh.m.idea', values: { l: 'b' } }],
    ['Sketchbook: marked-design', { key: 'gh.m.marked', values: { tool: 'design' } }],
    ['Precedent shelf: 3 items', { key: 'gh.m.shelf', values: {} }],
    ['Pinned for the studio walk: Roof study', { key: 'gh.m.pinned', values: { title: 'Roof study' } }],
    ['Look: does the stair read?', { key: 'gh.m.look', values: { q: 'does the stair read?' } }],
    ['Pin 20261201-1030-ab: marks from Asha Rao (studio walk)', { key: 'gh.m.marks', values: { who: 'Asha Rao' } }],
    ['Pin p1: hidden from the class wall by Ravi', { key: 'gh.m.hidden', values: { who: 'Ravi' } }],
    ['Pin p1: shown again on the class wall by Ravi', { key: 'gh.m.shown', values: { who: 'Ravi' } }],
    ['Pin p1: on the class wall', { key: 'gh.m.wallOn', values: {} }],
    ['Pin p1: off the class wall', { key: 'gh.m.wallOff', values: {} }],
    ['Pin p1: unpinned', { key: 'gh.m.unpinned', values: {} }],
    ['Look l7: a reply from Meena', { key: 'gh.m.reply', values: { who: 'Meena' } }],
    ['Look l7: closed', { key: 'gh.m.closed', values: {} }],
    ['initial COMMIT', { key: 'gh.m.start', values: {} }],
    ['Sketchbook: easel and more', 'Sketchbook: easel and more'],
    ['Sketchbook: marked-Design', 'Sketchbook: marked-Design'],
  ])('message %s', (message, shown) => expect(messageWords(message)).toEqual(shown));

  it('names pieces by their dated folder, the Easel, a marked sheet or the file name', () => {
    expect(pieceName('pins/20261203-0915-roof/a.png')).toEqual({ date: new Date(2026, 11, 3, 9, 15) });
    expect(pieceName('sketchbook/easel.excalidraw')).toEqual({ key: 'gh.piece.easel' });
    expect(pieceName('sketchbook/marked-ai.jpg')).toEqual({ key: 'gh.piece.marked', values: { tool: 'AI' } });
    expect(pieceName('sketchbook/marked-loom.jpg')).toEqual({ key: 'gh.piece.marked', values: { tool: 'loom' } });
    expect(pieceName('precedents/villa__savoye-plan.png')).toBe('villa savoye plan');
    expect(pieceName('looks/notadate/x.png')).toBe('x');
  });

  it('names parts, states and runs', () => {
    expect(partWords('')).toEqual({ key: 'gh.part.top' });
    expect(partWords('members')).toEqual({ key: 'gh.part.members' });
    expect(partWords('drafts')).toBe('drafts');
    expect(stateChip('success')).toEqual({ words: { key: 'gh.state.success' }, tone: 'live' });
    expect(stateChip('error').tone).toBe('dev');
    expect(stateChip('skipped')).toEqual({ words: 'skipped', tone: 'teach' });
    expect(runName('ci/woodpecker/push/woodpecker')).toEqual({ workflow: { key: 'gh.run.main' }, event: { key: 'gh.run.push' } });
    expect(runName('ci/woodpecker/pull_request/lint')).toEqual({ workflow: 'lint', event: { key: 'gh.run.pr' } });
    expect(runName('ci/woodpecker/deploy/site')).toEqual({ workflow: 'site', event: 'deploy' });
    expect(runName('ci/other/push/x')).toBe('ci/other/push/x');
  });

  it.each([
    [1_048_577, '1.0 MB'],
    [1_048_576, '1024 KB'],
    [1025, '1 KB'],
    [1024, '1024 B'],
    [0, '0 B'],
  ])('a file of %i bytes shows as %s', (bytes, shown) => expect(sizeText(bytes)).toBe(shown));

  it('shows failures without a leading Error: or a trailing status, and signed out as the sign-in sentence', () => {
    expect(errorText(new Error('Error: no such project (404)'))).toBe('no such project');
    expect(errorText(new ApiError({ kind: 'http', status: 404, message: 'no such project' }))).toBe('no such project');
    expect(errorText('signed-out')).toBe(translate('api.e.signedOut'));
  });
});

describe('the projects list', () => {
  const row = (name: string, kind: string, updated?: string, more: Partial<ProjectRow> = {}): ProjectRow => ({ owner: 'asha', name, kind, updated, ...more });
  const all = [
    row('roof-study', 'own', '2026-12-01T10:00:00Z', { description: 'Urban studio roof' }),
    row('course-urban-design', 'course', '2026-12-05T10:00:00Z', { owner: 'studio-urban' }),
    row('team-site-team-a1b2c3', 'team', undefined),
    row('github--tldraw--tldraw', 'github', '2026-11-01T10:00:00Z'),
    row('shared-notes', 'shared', '2026-12-03T10:00:00Z', { owner: 'ravi' }),
    row('urban-redo', 'adaptation', '2026-12-04T10:00:00Z', { description: 'my studio version' }),
  ];
  const names = (list: ProjectRow[]) => list.map((p) => p.name);

  it.each([
    ['all', ['course-urban-design', 'urban-redo', 'shared-notes', 'roof-study', 'github--tldraw--tldraw', 'team-site-team-a1b2c3']],
    ['yours', ['urban-redo', 'roof-study', 'team-site-team-a1b2c3']],
    ['courses', ['course-urban-design']],
    ['shared', ['shared-notes']],
    ['github', ['github--tldraw--tldraw']],
  ] as const)('the choice %s keeps its kinds, newest first, undated last', (show, expected) => expect(names(shownProjects(all, show, ''))).toEqual(expected));

  it('keeps a project only when every searched word is in its name, owner and description together', () => {
    expect(names(shownProjects(all, 'all', 'Studio  URBAN'))).toEqual(['course-urban-design', 'urban-redo', 'roof-study']);
    expect(names(shownProjects(all, 'all', 'tldraw/tldraw'))).toEqual(['github--tldraw--tldraw']);
    expect(names(shownProjects(all, 'yours', 'ravi'))).toEqual([]);
  });

  it('marks team projects and course materials, but not the course starter', () => {
    expect(nameSuffixKey(row('x', 'team'))).toBe('side.teamWord');
    expect(nameSuffixKey(row('course-urban', 'course'))).toBe('gh.courseWord');
    expect(nameSuffixKey(row('course-starter', 'course'))).toBeNull();
    expect(nameSuffixKey(row('urban', 'course'))).toBeNull();
  });
});

describe('pictures of a project', () => {
  const files = (paths: string[]) => paths.map((path) => ({ path, size: 1 }));
  it('offers a drawing without the JPEG beside it', () => {
    expect(versionPictures(files(['sketchbook/easel.excalidraw', 'sketchbook/easel.jpg', 'a/b.JPEG', 'a/b.png', 'notes.md', 'x.SVG']))).toEqual([
      'sketchbook/easel.excalidraw',
      'a/b.JPEG',
      'a/b.png',
      'x.SVG',
    ]);
  });

  it('keeps one piece per dated folder with the sheet as its thumbnail, and groups by part in order', () => {
    const groups = workGroups(
      files([
        'top.png',
        'pins/20261203-0915-roof/sheet.excalidraw',
        'pins/20261203-0915-roof/b.jpg',
        'pins/20261203-0915-roof/a.png',
        'drafts/z.png',
        'sketchbook/easel.excalidraw',
        'sketchbook/easel.jpg',
        'looks/20261204-1100-q/only.svg',
      ]),
    );
    expect(groups).toEqual([
      { part: 'sketchbook', pieces: [{ path: 'sketchbook/easel.excalidraw', thumb: 'sketchbook/easel.excalidraw' }] },
      { part: 'pins', pieces: [{ path: 'pins/20261203-0915-roof/b.jpg', thumb: 'pins/20261203-0915-roof/sheet.excalidraw' }] },
      { part: 'looks', pieces: [{ path: 'looks/20261204-1100-q/only.svg', thumb: 'looks/20261204-1100-q/only.svg' }] },
      { part: 'drafts', pieces: [{ path: 'drafts/z.png', thumb: 'drafts/z.png' }] },
      { part: '', pieces: [{ path: 'top.png', thumb: 'top.png' }] },
    ]);
  });
});

describe('addresses', () => {
  it('builds the map, a classic file page and the reader address', () => {
    expect(mapAddress('https://code.kelmtest.ac.in/asha/roof-study/', 'asha', 'roof-study', 'abc1234')).toBe('https://code.kelmtest.ac.in/-/reader/map?repo=asha%2Froof-study&ref=abc1234');
    expect(mapAddress('https://code.kelmtest.ac.in/git/asha/r', 'asha', 'r')).toBe('https://code.kelmtest.ac.in/git/-/reader/map?repo=asha%2Fr');
    expect(classicFileAddress('https://code.kelmtest.ac.in/asha/r', 'main/v2', 'src/my file#1.py')).toBe('https://code.kelmtest.ac.in/asha/r/src/branch/main%2Fv2/src/my%20file%231.py');
    expect(readerAddress('https://h/a/r', 'main', 'x.ts')).toBe('https://h/a/r/src/branch/main/x.ts#kelm-blocks');
  });
});
