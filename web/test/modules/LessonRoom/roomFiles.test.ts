import { describe, expect, it } from 'vitest';
import { carryEarlierFiles, roomFilesUser, type CarryDeps } from '../../../src/modules/LessonRoom/roomUser';
import { projectExists, readRoomProject } from '../../../src/modules/LessonRoom/roomProject';

describe('whose name keys the room files', () => {
  it.each([
    // user name, name shown → files under, carried from
    ['asha', 'Asha Rao', 'asha', null],
    ['asha', 'Asha', 'asha', 'Asha'],
    ['asha', 'asha', 'asha', null],
    ['asha.r_2', null, 'asha.r_2', null],
    ['asha@x', 'Asha', '', 'Asha'],
    [null, 'Asha Rao', '', null],
  ])('user %j shown as %j keeps files under %j (earlier %j)', (myUser, myName, user, earlier) => {
    expect(roomFilesUser(myUser, myName)).toEqual({ user, earlier });
  });
});

// The client's room files over one recording function, each call as its command name and arguments.
type Ask = (name: string, a?: Record<string, unknown>) => Promise<unknown>;
const carryOver = (ask: Ask): Omit<CarryDeps, 'saveEasel' | 'saveIdeas'> => ({
  easelLoad: (user, room) => ask('easel_load', { user, room }),
  ideasLoad: (user, room) => ask('ideas_load', { user, room }),
  caughtList: (user, room) => ask('caught_list', { user, room }),
  caughtPicture: (key) => ask('caught_picture', { ...key }),
  caughtSave: (key, moment, picture) => ask('caught_save', { ...key, json: JSON.stringify(moment), picture }),
});

// A core double: files by "command user room", and moments by user and room.
function core(files: Record<string, string>, moments: Record<string, { rec: object; picture: string | null }[]>) {
  const calls: string[] = [];
  const saved: Record<string, string> = {};
  const deps: CarryDeps = {
    ...carryOver(async (name: string, a: Record<string, unknown> = {}) => {
      calls.push(`${name} ${a.user} ${a.room}`);
      if (name === 'easel_load' || name === 'ideas_load') return files[`${name} ${a.user} ${a.room}`] ?? null;
      if (name === 'caught_list') return (moments[`${a.user} ${a.room}`] ?? []).map((m) => m.rec);
      if (name === 'caught_picture') return moments[`${a.user} ${a.room}`]?.find((m) => (m.rec as { id: string }).id === a.id)?.picture ?? null;
      if (name === 'caught_save') {
        saved[`moment ${a.user} ${a.room} ${a.id}`] = `${a.json}|${a.picture}`;
        return null;
      }
      throw new Error(`unexpected ${name}`);
    }),
    saveEasel: async (user, room, json) => void (saved[`easel ${user} ${room}`] = json),
    saveIdeas: async (user, room, json) => void (saved[`ideas ${user} ${room}`] = json),
  };
  return { deps, calls, saved };
}

describe('carrying files kept under the earlier name', () => {
  const ideas = JSON.stringify({ ideas: [{ id: 'b-20261201-0900', letter: 'B', made: 1, aside: false }] });

  it('copies the Easel, the ideas with their sheets and the moments with their pictures', async () => {
    const c = core(
      {
        'easel_load Asha studio': '{"main":1}',
        'ideas_load Asha studio': ideas,
        'easel_load Asha studio--idea-b-20261201-0900': '{"b":1}',
      },
      { 'Asha studio': [{ rec: { id: 'm1', words: 'door' }, picture: 'data:image/jpeg;base64,/9j/' }] },
    );
    await carryEarlierFiles(c.deps, 'asha', 'Asha', 'studio');
    expect(c.saved).toEqual({
      'easel asha studio': '{"main":1}',
      'easel asha studio--idea-b-20261201-0900': '{"b":1}',
      'ideas asha studio': ideas,
      'moment asha studio m1': '{"id":"m1","words":"door"}|data:image/jpeg;base64,/9j/',
    });
  });

  it('never replaces what the user name already holds', async () => {
    const c = core(
      { 'easel_load asha studio': '{"mine":1}', 'easel_load Asha studio': '{"old":1}', 'ideas_load asha studio': '{"ideas":[]}', 'ideas_load Asha studio': ideas },
      { 'asha studio': [{ rec: { id: 'm2' }, picture: null }], 'Asha studio': [{ rec: { id: 'm1' }, picture: null }] },
    );
    await carryEarlierFiles(c.deps, 'asha', 'Asha', 'studio');
    expect(c.saved).toEqual({});
  });

  it('does nothing without an earlier name', async () => {
    const c = core({}, {});
    await carryEarlierFiles(c.deps, 'asha', null, 'studio');
    expect(c.calls).toEqual([]);
  });
});

describe('the room project', () => {
  it('exists when its summary answers, and not after a 404 or without a user name', async () => {
    const asked: unknown[] = [];
    const yes = async (a: object) => void asked.push(['kelm_project', { ...a }]);
    expect(await projectExists(yes, 'asha', 'studio')).toBe(true);
    expect(asked).toEqual([['kelm_project', { owner: 'asha', repo: 'studio', what: 'info' }]]);
    expect(await projectExists(() => Promise.reject(new Error('no such project (404)')), 'asha', 'studio')).toBe(false);
    expect(await projectExists(yes, '', 'studio')).toBe(false);
    expect(asked).toHaveLength(1);
  });

  it('gives its address, which the room file names, when its summary has one', async () => {
    const answer = (url: unknown) => async () => ({ project: { owner: 'asha', name: 'studio', url } });
    expect(await readRoomProject(answer('https://git.school.test/asha/studio'), 'asha', 'studio')).toEqual({ address: 'https://git.school.test/asha/studio' });
    expect(await readRoomProject(answer('javascript:alert(1)'), 'asha', 'studio')).toEqual({ address: null });
    expect(await readRoomProject(async () => null, 'asha', 'studio')).toEqual({ address: null });
    expect(await readRoomProject(() => Promise.reject(new Error('no such project (404)')), 'asha', 'studio')).toBeNull();
  });
});
