import { describe, expect, it } from 'vitest';
import { saveServerFile, copyMyData, drawingName, fieldFileName, labErrorText, labFormAddress, labMailBody, machineTakes, myDataFolder, NOT_A_WEB_FORM, outlineFile, saveCompanionFile, saveDrawing, saveOfficeExport, type ExportsCore, type LabJob } from '../../src/frame/exports';

type Call = { name: string; args: Record<string, unknown> };
function recorder(answer: (c: Call) => unknown) {
  const calls: Call[] = [];
  const ask = (name: string, args: Record<string, unknown> = {}) => {
    const c = { name, args };
    calls.push(c);
    try {
      return Promise.resolve(answer(c));
    } catch (e) {
      return Promise.reject(e);
    }
  };
  const io: ExportsCore = {
    studioState: () => ask('studio_state'),
    exportFile: (file) => ask('export_file', { ...file }),
    exportShow: (dir) => ask('export_show', { dir }),
    labSaveFile: (filename, data) => ask('lab_save_file', { filename, data }),
    labEmailDraft: (draft) => ask('lab_email_draft', { ...draft }),
  };
  return { calls, io };
}
const t = (key: string, v?: Record<string, unknown>) => (v ? `${key} ${JSON.stringify(v)}` : key);

const job: LabJob = { lab: 'FabLab', machine: 'Laser', course: 'Design 101', material: 'Birch 3 mm', size: '', quantity: 2, deadline: '2026-12-20', notes: '', me: { name: 'Sam', email: 'sam@x.in' } };

describe('the lab form address', () => {
  const fields = { course: 'c', machine: 'm', material: 'mat', size: 'sz', quantity: 'q', deadline: 'd' };
  it('fills the named fields that have values, replacing one of the same name', () => {
    const u = new URL(labFormAddress('https://lab.example/book?m=old&x=1', fields, job));
    expect(Object.fromEntries(u.searchParams)).toEqual({ m: 'Laser', x: '1', c: 'Design 101', mat: 'Birch 3 mm', q: '2', d: '2026-12-20' });
  });
  it('opens a form without fields at its address unchanged', () => {
    expect(labFormAddress('https://lab.example/book?a=1', null, job)).toBe('https://lab.example/book?a=1');
  });
  it.each(['file:///etc/passwd', 'javascript:alert(1)', 'smb://lab/share', 'mailto:lab@x.in', 'not an address'])('refuses %s', (url) => {
    expect(() => labFormAddress(url, fields, job)).toThrow(NOT_A_WEB_FORM);
  });
  it('takes http too', () => {
    expect(labFormAddress('http://lab.example/f', {}, job)).toBe('http://lab.example/f');
  });
});

describe('the lab dialog helpers', () => {
  it('writes the mail body with the given lines only', () => {
    expect(labMailBody(job, t).split('\n')).toEqual([
      'lab.mailHello {"lab":"FabLab"}',
      '',
      'lab.fMachine: Laser',
      'lab.fMaterial: Birch 3 mm',
      'lab.fQuantity: 2',
      'lab.fDeadline: 2026-12-20',
      'lab.fCourse: Design 101',
      '',
      'Sam <sam@x.in>',
      'lab.mailFoot',
    ]);
    expect(labMailBody({ ...job, notes: 'Both sides', material: '', deadline: '', me: { name: 'Sam', email: '' } }, t).split('\n').slice(2)).toEqual(['lab.fMachine: Laser', 'lab.fQuantity: 2', 'lab.fCourse: Design 101', '', 'Both sides', '', 'Sam', 'lab.mailFoot']);
  });
  it.each([
    [['svg', 'dxf'], 'a.SVG', true],
    [['.svg'], 'a.svg', true],
    [['dxf'], 'a.svg', false],
    [['dxf'], 'noext', false],
    [[], 'anything.bin', true],
  ])('machine taking %j takes %s: %s', (accepts, name, ok) => {
    expect(machineTakes(accepts, name)).toBe(ok);
  });
  it('strips the error word and a trailing status', () => {
    expect(labErrorText(new Error('Error: mail program missing (500)'))).toBe('mail program missing');
    expect(labErrorText('plain')).toBe('plain');
  });
  it('sends the outline as UTF-8 base64', () => {
    expect(outlineFile('design-101', '<svg>अ</svg>')).toEqual({ name: 'design-101-outline.svg', mime: 'image/svg+xml', data: Buffer.from('<svg>अ</svg>').toString('base64') });
  });
  it.each([
    ['photo', 'image/png', 'field-photo.png'],
    ['clip', 'video/webm', 'field-clip.webm'],
    ['voice', 'audio/ogg', 'field-voice.webm'],
    ['voice', 'audio/mp4', 'field-voice.m4a'],
    ['voice', 'audio/aac', 'field-voice.m4a'],
    ['photo', 'image/jpeg', 'field-photo.jpg'],
    ['voice', undefined, 'field-voice.jpg'],
  ])('a field item of type %s and mime %s is saved as %s', (type, mime, name) => {
    expect(fieldFileName(type, mime)).toBe(name);
  });
});

describe('exports', () => {
  it.each([
    ['design-101', 'a4', 'design-101-a4.svg'],
    ['Ãrt & craft/1', 'laser', 'rtcraft1-laser.svg'],
    ['', 'phone', 'drawing-phone.svg'],
    ['x'.repeat(60), 'a3', `${'x'.repeat(40)}-a3.svg`],
  ] as const)('names the drawing of %j on %s', (room, board, name) => {
    expect(drawingName(room, board)).toBe(name);
  });

  it('keeps a second drawing of the same name and says it was numbered', async () => {
    const { calls, io } = recorder((c) => (c.name === 'export_file' ? '/home/s/Documents/Kelm Studio/Drawings/design-101-a4-2.svg' : Promise.reject(new Error('no'))));
    const r = await saveDrawing('design-101', 'a4', '<svg/>', io);
    expect(calls[0]).toEqual({ name: 'export_file', args: { dir: 'Drawings', name: 'design-101-a4.svg', data: '<svg/>', base64: false, keep: true } });
    expect(calls[1]).toEqual({ name: 'export_show', args: { dir: 'Drawings' } });
    expect(r).toEqual({ key: 'vec.savedNumbered', values: { name: 'design-101-a4-2.svg', wanted: 'design-101-a4.svg' } });
  });

  it('saves an office sheet in overwrite mode without opening the folder', async () => {
    const { calls, io } = recorder(() => '');
    expect(await saveOfficeExport('my_timetable.csv', 'a,b', io)).toBe('my_timetable.csv');
    expect(calls).toEqual([{ name: 'export_file', args: { dir: 'Office exports', name: 'my_timetable.csv', data: 'a,b', base64: false } }]);
  });

  it.each([
    ['Meeting papers', 'minutes-4.pdf', 'QUJD', false, true],
    ['Jury work', 'sheet.docx', 'QUJD', false, true],
    ['Office exports', 'visiting.csv', 'a,b', true, false],
  ] as const)('saves a file the server names in %s beside an earlier one of the same name', async (dir, name, data, text, base64) => {
    const { calls, io } = recorder(() => `/d/${dir}/${name}`);
    expect(await saveServerFile(dir, name, data, io, text)).toBe(`/d/${dir}/${name}`);
    expect(calls).toEqual([{ name: 'export_file', args: { dir, name, data, base64, keep: true } }]);
  });

  it.each([
    [{ shared: false }, false, true],
    [{ shared: true }, true, true],
    [new Error('down'), true, true],
  ])('a companion file with state %j asks: %s', async (state, asks, writes) => {
    const { calls, io } = recorder((c) => {
      if (c.name === 'studio_state') {
        if (state instanceof Error) throw state;
        return state;
      }
      return c.name === 'export_file' ? '/d/My Qovi pages/q.txt' : null;
    });
    let asked = false;
    const path = await saveCompanionFile({ core: io, confirm: async () => ((asked = true), true), t: (k) => (k === 'qovi.fileDir' ? 'My Qovi pages' : k) }, 'q.txt', 'hi');
    expect(asked).toBe(asks);
    expect(path).toBe(writes ? '/d/My Qovi pages/q.txt' : null);
    expect(calls.map((c) => c.name)).toEqual(['studio_state', 'export_file', 'export_show']);
  });

  it('writes nothing when the person declines, and strips the error word of a failure', async () => {
    const { calls, io } = recorder(() => ({ shared: true }));
    expect(await saveCompanionFile({ core: io, confirm: async () => false, t }, 'q.txt', 'hi')).toBeNull();
    expect(calls.map((c) => c.name)).toEqual(['studio_state']);
    const failing = recorder((c) => {
      if (c.name === 'export_file') throw new Error('Error: disk full');
      return { shared: false };
    });
    await expect(saveCompanionFile({ core: failing.io, confirm: async () => true, t }, 'q.txt', 'hi')).rejects.toThrow(/^disk full$/);
  });
});

describe('the personal data copy', () => {
  it('names its folder by the local minute', () => {
    expect(myDataFolder(new Date(2026, 0, 5, 9, 7))).toBe('My data 2026-01-05 0907');
  });

  it('goes on past a project that fails and lists it under the missed heading', async () => {
    const { calls, io } = recorder((c) => (c.name === 'export_file' ? `/d/${c.args.dir}/${c.args.name}` : null));
    const answers: Record<string, unknown> = {
      '/v1/my-data': { a: 1 },
      '/v1/projects': { projects: [{ owner: 'sam', name: 'one', kind: 'own' }, { owner: 'ria', name: 'two', kind: 'team' }, { owner: 'x', name: 'fork', kind: 'fork' }, { owner: 'sam', name: 'e', kind: 'adaptation' }] },
      '/v1/projects/sam/one/archive': { data: 'UEsF' },
      '/v1/projects/sam/e/archive': { empty: true },
    };
    const api = async <T,>(path: string) => {
      if (path === '/v1/projects/ria/two/archive') throw new Error('Error: gone');
      return answers[path] as T;
    };
    const said: string[] = [];
    const now = new Date(2026, 11, 17, 2, 30);
    const r = await copyMyData({ core: io, api, t, sketch: false, progress: (s) => said.push(s) }, now);
    expect(r).toEqual({ where: '/d/My data 2026-12-17 0230', missed: 1 });
    const files = calls.filter((c) => c.name === 'export_file');
    expect(files.map((c) => c.args.name)).toEqual(['account.json', 'project-sam-one.zip', 'README.txt']);
    expect(files[0]!.args.data).toBe('{\n  "a": 1\n}');
    expect(files[1]!.args.base64).toBe(true);
    const readme = (files[2]!.args.data as string).split('\r\n');
    expect(readme).toContain('- project-sam-one.zip (sam/one)');
    expect(readme).toContain('- sam/e: md.emptyProject');
    expect(readme.slice(readme.indexOf('md.readmeMissed'), readme.indexOf('md.readmeMissed') + 3)).toEqual(['md.readmeMissed', '- ria/two: gone', '']);
    expect(readme).not.toContain('md.readmeSketch');
    expect(said).toContain('md.project {"n":2,"of":3,"name":"two"}');
    expect(calls.at(-1)).toEqual({ name: 'export_show', args: { dir: 'My data 2026-12-17 0230' } });
  });
});
