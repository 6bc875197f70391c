import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createBar, excerpt, refusalText, type AppContext, type BarDeps } from '../../../src/frame/bar/model';
import { hasOutboxRoute, type OutboxItem } from '../../../src/frame/outbox';
import { ApiError } from '../../../src/frame/apiCore';

const t = (key: string, values?: Record<string, unknown>) => (values ? `${key}${JSON.stringify(values)}` : key);

interface Harness {
  deps: BarDeps;
  calls: { name: string; args?: Record<string, unknown> }[];
  put: OutboxItem[];
  answers: Record<string, (args?: Record<string, unknown>) => unknown>;
  sent: ((id: string) => void)[];
  taken: boolean;
  online: boolean;
  facts: unknown[][];
  events: string[];
  asked: Record<string, unknown>[];
  lang: { id: string; english: string };
}

function harness(): Harness {
  const h: Harness = {
    calls: [],
    put: [],
    answers: {},
    sent: [],
    taken: true,
    online: true,
    facts: [],
    events: [],
    asked: [],
    lang: { id: 'en', english: 'English' },
    deps: undefined as unknown as BarDeps,
  };
  let n = 0;
  const ask = async (name: string, args?: Record<string, unknown>) => {
    h.calls.push({ name, args });
    const key = name === 'gateway' ? `${String(args?.method ?? 'GET')} ${String(args?.path)}` : name;
    const answer = h.answers[key];
    if (!answer) throw new Error(`no answer for ${key}`);
    return answer(args);
  };
  h.deps = {
    api: (path, options) => ask('gateway', { path, ...options }),
    qoviMoments: () => ask('qovi_moments'),
    askPanel: async () => null,
    t,
    language: () => h.lang,
    listJoin: (names) => names.join(' and '),
    outbox: {
      newOutboxItem: (to, toLabel, text, about, body, id, now) => ({ id: id ?? `item-${++n}`, to, toLabel, text, about, at: now ?? 1000, due: (now ?? 1000) + 7000, body, tries: 0 }),
      putInOutbox: async (item) => void h.put.push(item),
      takeFromOutbox: async () => h.taken,
      outboxItems: () => h.put,
      onOutboxSent: (fn) => (h.sent.push(fn), () => {}),
      onOutboxStopped: () => () => {},
      hasOutboxRoute,
    },
    online: () => h.online,
    noteOffline: () => false,
    feelings: (words) => (/i feel hopeless/i.test(words) ? 'distress' : null),
    recordFact: (...a) => void h.facts.push(a),
    emit: (name) => void h.events.push(name),
    storage: () => null,
    uuid: () => 'note-1',
    now: () => Date.now(),
    plan: {
      read: () => null,
      add: async () => 'p1',
      remove: async () => {},
      dayLabel: (_day, time) => `Tomorrow, ${time}`,
    },
    ask: async (_slug, question, onEvent) => {
      h.asked.push(question);
      onEvent({ type: 'delta', text: 'An answer.' });
    },
    askStop: () => {},
    consentGate: async () => null,
    assistants: async (slug) => {
      const got = (await h.deps.api(`/v1/courses/${slug}/assistants`)) as { assistants: { id: string; name: string }[] };
      return got.assistants;
    },
    askErrorWords: (e) => refusalText(e, t),
    busy: () => {},
  };
  return h;
}

const learner = (more: Partial<AppContext> = {}): AppContext => ({
  where: 'learn',
  signedIn: true,
  online: true,
  user: 'asha',
  teaching: false,
  course: 'form-1',
  courseTitle: (s) => (s === 'form-1' ? 'Form One' : s),
  keepNote: async () => ({ t: 'kept' }),
  ...more,
});

const teacher = (more: Partial<AppContext> = {}): AppContext => learner({ user: 'ravi', teaching: true, teaches: (s) => s === 'form-1', ...more });

const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

function wire(h: Harness) {
  h.answers['GET /v1/wire/form-1'] = () => ({ role: 'student', teachers: [{ id: 't1', name: 'Meera' }, { id: 't2', name: 'Kabir' }, { id: 'asha', name: 'Asha' }] });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('destinations', () => {
  it('offers a learner Just me, Ask, My teacher once the teachers are known, and Class wall, with Just me chosen', async () => {
    const h = harness();
    wire(h);
    const bar = createBar(h.deps);
    bar.setApp(learner());
    expect(bar.destinations().list.map((d) => d.id)).toEqual(['me', 'ask', 'class']);
    await flush();
    const { list, dest, mustChoose } = bar.destinations();
    expect(list.map((d) => d.id)).toEqual(['me', 'ask', 'teacher', 'class']);
    expect(list[2]!.vars).toEqual({ name: 'Meera and Kabir' });
    expect(dest?.id).toBe('me');
    expect(mustChoose).toBe(false);
    expect(h.calls.filter((c) => c.args?.path === '/v1/wire/form-1')).toHaveLength(1);
  });

  it('offers a teacher their teaching notes, Ask, The class only for a course they teach, and Co-teachers', () => {
    const h = harness();
    const bar = createBar(h.deps);
    bar.setApp(teacher());
    expect(bar.destinations().list.map((d) => d.id)).toEqual(['teachme', 'ask', 'announce', 'coteach']);
    bar.setApp(teacher({ course: 'other-2' }));
    expect(bar.destinations().list.map((d) => d.id)).toEqual(['teachme', 'ask', 'coteach']);
  });

  it.each([
    ['a learner', false],
    ['a teacher', true],
  ])('gives %s note to a screen that keeps the note itself, never to the teaching notes', async (_who, teaching) => {
    const h = harness();
    const bar = createBar(h.deps);
    bar.setApp(teaching ? teacher() : learner());
    const kept: string[] = [];
    bar.declare({ course: 'form-1', to: ['me'], toDefault: 'me', send: { me: async (words: string) => (kept.push(words), { t: 'note kept' }) } });
    expect(bar.destinations().list.map((d) => d.id)).toEqual(['me']);
    expect(bar.destinations().dest?.id).toBe('me');
    bar.setText('Ready: the claims are sourced');
    await bar.send();
    expect(kept).toEqual(['Ready: the claims are sourced']);
    expect(h.calls.filter((c) => String(c.args?.path ?? '').startsWith('/v1/teaching-notes'))).toEqual([]);
    expect(bar.get().receipt).toMatchObject({ t: 'note kept' });
  });

  it.each([
    ['no note of its own', undefined],
    ['a note among other destinations (Live)', { me: async () => ({ t: 'kept' }) }],
  ])('keeps a teacher\'s own note in the teaching notes on a screen with %s', (_what, send) => {
    const h = harness();
    const bar = createBar(h.deps);
    bar.setApp(teacher());
    bar.declare({ course: 'form-1', to: ['me', 'ask'], ...(send ? { send } : {}) });
    expect(bar.destinations().list.map((d) => d.id)).toEqual(['teachme', 'ask']);
  });

  it('asks for the teachers of a well-formed slug only, so no outside text lands in the path', () => {
    const h = harness();
    const bar = createBar(h.deps);
    bar.setApp(learner({ course: '../admin' }));
    bar.destinations();
    expect(h.calls).toEqual([]);
  });

  it('shows nothing to nobody', () => {
    const bar = createBar(harness().deps);
    bar.setApp(learner({ signedIn: false }));
    expect(bar.destinations().list).toEqual([]);
  });

  it('makes the person choose when Ask is the only destination, and sends nothing', async () => {
    const h = harness();
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.declare({ to: ['ask'] });
    bar.setText('what is a plinth?');
    await bar.send();
    expect(bar.get().menu).toBe('to');
    expect(bar.get().said).toBe('bp.chooseFirst');
    expect(h.calls.filter((c) => c.name === 'ask')).toEqual([]);
  });
});

describe('sending', () => {
  it('joins with the code read after /join, after the check-only call and the person\'s yes', async () => {
    const h = harness();
    const joins: [string, boolean][] = [];
    const bar = createBar(h.deps);
    bar.setApp(learner({ join: async (code, check) => (joins.push([code, check]), { title: 'Form One', slug: 'form-1', already: false }), openCourse: () => {} }));
    bar.setText('/join ibd7k3q');
    await bar.send();
    expect(joins).toEqual([['IBD-7K3Q', true]]);
    const receipt = bar.get().receipt!;
    expect(receipt.t).toBe('sbar5.code.ask{"course":"Form One","code":"IBD-7K3Q"}');
    expect(receipt.stay).toBe(true);
    receipt.acts![0]!.run();
    await flush();
    expect(joins).toEqual([['IBD-7K3Q', true], ['IBD-7K3Q', false]]);
    expect(bar.get().receipt!.t).toBe('code.joined{"course":"Form One"}');
  });

  it.each([
    ['/join hello', 'sbar5.code.notCode{"typed":"hello"}'],
    ['/join', 'sbar5.code.typeIt'],
  ])('refuses %s', async (words, refusal) => {
    const h = harness();
    const bar = createBar(h.deps);
    bar.setApp(learner({ join: async () => ({ title: '', slug: '', already: false }) }));
    bar.setText(words);
    await bar.send();
    expect(bar.get().refused).toBe(refusal);
    expect(bar.get().text).toBe(words);
  });

  it('joins with words that are exactly a code only for Just me; to the class wall they are words', async () => {
    const h = harness();
    const joins: string[] = [];
    const bar = createBar(h.deps);
    bar.setApp(learner({ join: async (code) => (joins.push(code), { title: 'Form One', slug: 'form-1', already: true }) }));
    bar.setText('ZEV-7A3D');
    await bar.send();
    expect(joins).toEqual(['ZEV-7A3D']);
    expect(bar.get().receipt!.t).toBe('code.already{"course":"Form One"}');
    bar.patch({ picked: 'class' });
    bar.setText('ZEV-7A3D');
    await bar.send();
    expect(joins).toHaveLength(1);
    expect(h.put.map((i) => i.text)).toEqual(['ZEV-7A3D']);
  });

  it('sends /tomorrow as the word tomorrow', async () => {
    const h = harness();
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.patch({ picked: 'class' });
    bar.setText('/tomorrow');
    await bar.send();
    expect(h.put[0]!.text).toBe('tomorrow');
  });

  it('keeps words about how one feels on this computer when they would go to a group, not when they are a note', async () => {
    const h = harness();
    const notes: string[] = [];
    const bar = createBar(h.deps);
    bar.setApp(learner({ keepNote: async (w) => (notes.push(w), { t: 'kept' }) }));
    bar.patch({ picked: 'class' });
    bar.setText('i feel hopeless about this');
    await bar.send();
    expect(h.put).toEqual([]);
    expect(bar.get().text).toBe('');
    expect(bar.get().answer?.care).toBe('distress');
    expect(bar.get().receipt?.t).toBe('sbar.care.notSent');
    bar.patch({ picked: 'me' });
    bar.setText('i feel hopeless about this');
    await bar.send();
    expect(notes).toEqual(['i feel hopeless about this']);
  });

  it('tells the teacher privately, turns the receipt into the sent line, and answers Undo by what the outbox says', async () => {
    const h = harness();
    wire(h);
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.destinations();
    await flush();
    bar.patch({ picked: 'teacher' });
    bar.setText('Can I hand in on Monday?');
    await bar.send();
    const item = h.put[0]!;
    expect(item.to).toBe('teacher');
    expect(item.body).toEqual({ course: 'form-1', text: 'Can I hand in on Monday?', about: null, teachers: ['t1', 't2'] });
    expect(bar.get().receipt).toMatchObject({ t: 'ft14.r.leaving', s: 'ft14.r.for{"to":"sbar.d.teacher{\\"name\\":\\"Meera and Kabir\\"}"}', outId: item.id });
    await bar.runUndo();
    expect(bar.get().receipt!.t).toBe('sbar.r.undoneSent');

    bar.patch({ picked: 'teacher' });
    bar.setText('Again');
    await bar.send();
    const second = h.put[1]!;
    h.sent.forEach((fn) => fn(second.id));
    expect(bar.get().receipt).toMatchObject({ t: 'sbar.r.sentTeacher{"name":"Meera and Kabir"}' });
    expect(bar.get().receipt!.undo).toBeUndefined();

    bar.patch({ picked: 'teacher' });
    bar.setText('Once more');
    await bar.send();
    h.taken = false;
    await bar.runUndo();
    expect(bar.get().receipt!.t).toBe('sbar.r.tooLate');
  });

  it('offline, says it waits in the outbox and keeps the receipt up to 20 s while it waits', async () => {
    const h = harness();
    h.online = false;
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.patch({ picked: 'class' });
    bar.setText('Our model is in room 4');
    await bar.send();
    expect(bar.get().receipt).toMatchObject({ t: 'ft14.r.notYet', s: 'ft14.r.for{"to":"sbar.d.class{\\"group\\":\\"Form One\\"}"} · sbar.r.outboxShort' });
    vi.advanceTimersByTime(19_000);
    expect(bar.get().receipt).not.toBeNull();
    vi.advanceTimersByTime(1_000);
    expect(bar.get().receipt).toBeNull();
  });

  it('hides a plain receipt after seven seconds', async () => {
    const bar = createBar(harness().deps);
    bar.setApp(learner());
    bar.ops.receipt({ t: 'hello' });
    vi.advanceTimersByTime(6_000);
    expect(bar.get().receipt?.t).toBe('hello');
    vi.advanceTimersByTime(1_000);
    expect(bar.get().receipt).toBeNull();
    bar.ops.receipt({ t: 'stays', stay: true });
    vi.advanceTimersByTime(60_000);
    expect(bar.get().receipt?.t).toBe('stays');
  });

  it('titles a long announcement at most 197 characters and an ellipsis, and keeps the whole text as its body', async () => {
    const h = harness();
    const bar = createBar(h.deps);
    bar.setApp(teacher());
    bar.patch({ picked: 'announce' });
    const line = Array.from({ length: 50 }, () => 'word').join(' ').padEnd(250, 'x');
    bar.setText(`${line}\nmore`);
    await bar.send();
    const body = h.put[0]!.body as { title: string; body: string };
    expect(body.title.length).toBeLessThanOrEqual(198);
    expect(body.title.endsWith('…')).toBe(true);
    expect(body.body).toBe(`${line}\nmore`);
  });
});

describe('teaching notes', () => {
  it('keeps a note on the server, and Undo deletes it by its encoded id', async () => {
    const h = harness();
    h.deps.uuid = () => 'a/b';
    h.answers['POST /v1/teaching-notes'] = () => ({});
    h.answers['POST /v1/teaching-notes/a%2Fb/delete'] = () => null;
    const bar = createBar(h.deps);
    bar.setApp(teacher());
    bar.setText('Slow down on section cuts');
    await bar.send();
    expect(bar.get().receipt).toMatchObject({ t: 'tn.r.kept', s: 'tn.r.keptSub' });
    expect(h.events).toEqual(['kelm-teachnotes']);
    await bar.runUndo();
    expect(bar.get().receipt!.t).toBe('tn.r.undone');
    expect(h.events).toEqual(['kelm-teachnotes', 'kelm-teachnotes']);
  });

  it.each<[string, unknown, string]>([
    ['service unavailable (503)', new Error('service unavailable (503)'), 'outbox'],
    ['could not reach the Kelm gateway: timed out', new Error('could not reach the Kelm gateway: timed out'), 'outbox'],
    ['too many requests (429)', new Error('too many requests (429)'), 'outbox'],
    ['not yours (403)', new Error('not yours (403)'), 'refused'],
    ['signed-out', new Error('signed-out'), 'refused'],
    ['a 503 record', new ApiError({ kind: 'http', status: 503, message: 'service unavailable' }), 'outbox'],
    ['an offline record', new ApiError({ kind: 'offline', message: 'could not reach the Kelm gateway' }), 'outbox'],
    ['a 429 record', new ApiError({ kind: 'http', status: 429, code: 'rate-limited', message: 'slow down' }), 'outbox'],
    ['a 403 record', new ApiError({ kind: 'http', status: 403, code: 'not-allowed', message: 'not yours' }), 'refused'],
    ['a signed-out record', new ApiError({ kind: 'signed_out', message: 'signed-out' }), 'refused'],
  ])('a failed note, %s, goes to the %s', async (_name, failure, where) => {
    const h = harness();
    h.answers['POST /v1/teaching-notes'] = () => {
      throw failure;
    };
    const bar = createBar(h.deps);
    bar.setApp(teacher());
    bar.setText('Slow down');
    await bar.send();
    if (where === 'outbox') {
      expect(h.put).toHaveLength(1);
      expect(h.put[0]).toMatchObject({ to: 'teachme', id: 'note-1', toLabel: 'tn.title' });
      expect(h.put[0]!.due).toBe(h.put[0]!.at);
      expect(bar.get().receipt).toMatchObject({ t: 'tn.r.later', s: 'tn.r.laterSub' });
    } else {
      expect(h.put).toEqual([]);
      expect(bar.get().refused).not.toBe('');
      expect(bar.get().text).toBe('Slow down');
    }
  });
});

describe('plan', () => {
  it('puts words naming no day on tomorrow at 16:00, and Undo takes it off', async () => {
    const h = harness();
    const added: unknown[] = [];
    h.deps.plan.add = async (plan, key) => (added.push([plan, key]), 'p9');
    const removed: string[] = [];
    h.deps.plan.remove = async (id) => void removed.push(id);
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.declare({ to: ['plan'] });
    bar.setText('sketch the facade');
    await bar.send();
    expect((added[0] as [{ text: string; time: string }, string])[0]).toMatchObject({ text: 'sketch the facade', time: '16:00' });
    expect(bar.get().receipt).toMatchObject({ t: 'sbar.r.planned', s: 'Tomorrow, 16:00 · sketch the facade' });
    await bar.runUndo();
    expect(removed).toEqual(['p9']);
    expect(bar.get().receipt!.t).toBe('sbar.r.undonePlan');
  });
});

describe('Ask', () => {
  function askHarness() {
    const h = harness();
    h.answers['GET /v1/courses/form-1/assistants'] = () => ({ assistants: [{ id: 'tutor', name: 'Tutor · Form One' }] });
    return h;
  }

  it('asks in Hindi with the request to answer in Hindi, and records a fact about a brief with stage I', async () => {
    const h = askHarness();
    h.lang = { id: 'hi', english: 'Hindi' };
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.declare({ about: { label: 'Brief 2', kind: 'brief' } });
    await bar.ops.ask('what is a plinth?');
    await flush();
    expect(h.asked[0]).toEqual({ assistant: 'tutor', messages: [{ role: 'user', content: 'what is a plinth?\n\n(Answer in Hindi.)' }] });
    expect(bar.get().answer).toMatchObject({ text: 'An answer.', streaming: false, assistant: 'Tutor' });
    expect(h.facts).toEqual([['I', 'ask', 'form-1', { rung: 'explain' }]]);
  });

  it('fetches the lecture being watched, shows its title and sends it with the question; without one it asks anyway', async () => {
    const cases = [
      { lesson: async () => ({ title: 'On light', url: 'https://lessons.example/l/4' }), sent: { title: 'On light', url: 'https://lessons.example/l/4' }, shown: 'On light' },
      { lesson: async () => Promise.reject(new Error('gone')), sent: undefined, shown: undefined },
    ];
    for (const c of cases) {
      const h = askHarness();
      const bar = createBar(h.deps);
      bar.setApp(learner());
      bar.declare({ room: true, about: { label: 'On light', kind: 'watch', slug: 'form-1', t: 750 }, lesson: c.lesson });
      await bar.ops.ask('why north light?');
      await flush();
      expect(h.asked[0]!.lesson).toEqual(c.sent);
      expect(bar.get().answer).toMatchObject({ text: 'An answer.' });
      expect(bar.get().answer!.lesson).toBe(c.shown);
    }
  });

  it.each([
    ['a panel that takes the question', { t: 'Asked in the panel' }, 0],
    ['no panel', null, 1],
  ])('hands Ask to the panel slot first: %s', async (_n, answer, streams) => {
    const h = askHarness();
    const handed: string[] = [];
    h.deps.askPanel = async (q) => {
      handed.push(q);
      return answer;
    };
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.declare({ to: ['ask'], toDefault: 'ask', toExplicit: true });
    bar.setText('what is a plinth?');
    await bar.send();
    await flush();
    expect(handed).toEqual(['what is a plinth?']);
    expect(h.asked).toHaveLength(streams);
    if (answer) expect(bar.get().receipt).toMatchObject({ t: 'Asked in the panel' });
  });

  it('records nothing for an answer that ended in an error', async () => {
    const h = askHarness();
    h.deps.ask = async (_s, _q, onEvent) => {
      onEvent({ type: 'delta', text: 'half' });
      throw new Error('the assistant stopped (502)');
    };
    const bar = createBar(h.deps);
    bar.setApp(learner());
    await bar.ops.ask('why?');
    await flush();
    expect(bar.get().answer?.error).toBe('the assistant stopped');
    expect(h.facts).toEqual([]);
  });

  it('shows the consent words until the person says yes, then asks the same question', async () => {
    const h = askHarness();
    let reads = 0;
    let agreed = false;
    const card = { words: null, page: 'https://x' };
    h.deps.consentGate = async () => (reads++, agreed ? null : card);
    const bar = createBar(h.deps);
    bar.setApp(learner());
    await bar.ops.ask('why?');
    await flush();
    expect(bar.get().answer?.consent).toEqual(card);
    agreed = true;
    expect(h.asked).toEqual([]);
    bar.consentAnswered(true);
    await flush();
    expect(h.asked).toHaveLength(1);
    expect(reads).toBe(2);
  });
});

describe('find mode', () => {
  it('looks an older code up once, 400 ms after it is typed, and typing on first cancels it', async () => {
    const h = harness();
    const looked: string[] = [];
    const bar = createBar(h.deps);
    h.answers.qovi_moments = () => ({ moments: [] });
    bar.setApp(learner({ join: async (code) => (looked.push(code), { title: 'Old Course', slug: 'old', already: false }) }));
    bar.ops.find('ABC-DEF');
    bar.setText('ABC-DEFG');
    vi.advanceTimersByTime(300);
    bar.setText('ABC-DEFH');
    vi.advanceTimersByTime(400);
    await flush();
    expect(looked).toEqual(['ABC-DEFH']);
    expect(bar.findRows()[0]).toMatchObject({ kind: 'code', sub: 'fp15.f.oldCode{"course":"Old Course"}' });
    bar.setText('ABC-DEFG');
    bar.setText('ABC-DEFH');
    vi.advanceTimersByTime(1000);
    expect(looked).toEqual(['ABC-DEFH']);
  });

  it('fetches the moments once after signing in and forgets them at the reset', async () => {
    const h = harness();
    let reads = 0;
    h.answers.qovi_moments = () => (reads++, { moments: [{ id: 'm1', room: 'form-1', words: 'Column study\nmore', at: Date.UTC(2026, 2, 3), courseTitle: 'Form One' }] });
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.ops.find('column');
    await flush();
    bar.setText('column s');
    await flush();
    expect(reads).toBe(1);
    expect(bar.findRows().map((r) => r.key)).toEqual(['m-m1']);
    bar.ops.reset();
    bar.setApp(learner());
    bar.ops.find('');
    await flush();
    expect(reads).toBe(2);
  });

  it('searches the lectures 300 ms after the words settle, and never for a lecture time', async () => {
    const h = harness();
    h.answers.qovi_moments = () => ({ moments: [] });
    const searched: string[] = [];
    const bar = createBar(h.deps);
    bar.setApp(
      learner({
        lectures: async (_c, w) => (searched.push(w), [{ key: 'l1', kind: 'lecture', label: 'On light', run: () => {} }]),
        lectureAt: (_c, n, s) => ({ key: `at-${n}-${s}`, kind: 'lecture', label: 'Lecture 4 at 12:30', run: () => {} }),
      }),
    );
    bar.ops.find('lig');
    bar.setText('ligh');
    expect(bar.get().looking).toBe(true);
    vi.advanceTimersByTime(300);
    await flush();
    expect(searched).toEqual(['ligh']);
    expect(bar.findRows().map((r) => r.key)).toEqual(['l1']);
    bar.setText('lecture 4 at 12:30');
    vi.advanceTimersByTime(1000);
    expect(searched).toEqual(['ligh']);
    expect(bar.findRows()[0]!.key).toBe('at-4-750');
  });
});

describe('placeholder and hints', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['no destination', { signedIn: false }, 'sbar.ph.find'],
    ['must choose', { to: ['ask'] }, 'sbar.ph.default'],
    ['ask about a quoted label', { to: ['ask'], toDefault: 'ask', toExplicit: true, about: { label: 'About light' } }, 'sbar.ph.askQuoted{"about":"About light"}'],
    ['ask about a label', { to: ['ask'], toDefault: 'ask', toExplicit: true, about: { label: 'Brief 2' } }, 'sbar.ph.askAbout{"about":"Brief 2"}'],
    ['the screen\'s own', { placeholder: 'Tell the crit…' }, 'Tell the crit…'],
    ['a private note about something', { about: { label: 'Brief 2' } }, 'sbar.ph.noteOn{"about":"Brief 2"}'],
  ])('%s', (_name, ctx, text) => {
    const bar = createBar(harness().deps);
    const { signedIn, ...screen } = ctx;
    bar.setApp(learner(signedIn === false ? { signedIn: false } : {}));
    bar.declare(screen);
    expect(bar.placeholder()).toBe(text);
  });

  it('shows the first-use hint once per computer, on the key for its kind of destination', () => {
    const h = harness();
    const store = new Map<string, string>();
    h.deps.storage = () => ({ getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) }) as Storage;
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.openWithHint();
    expect(bar.hintLine().text).toBe('bp.firstHint{"to":"sbar.d.me"}');
    expect(store.get('kelm-bar-audience-hint')).toBe('1');
    bar.patch({ open: false, firstHint: false });
    bar.openWithHint();
    expect(bar.hintLine().text).toBe('');
    const teacherBar = createBar(h.deps);
    teacherBar.setApp(teacher());
    teacherBar.openWithHint();
    expect(teacherBar.hintLine().text).toBe('tn.hint');
    expect(store.get('kelm-bar-audience-hint-teach')).toBe('1');
  });

  it('reads a plan out of the words as it is typed', () => {
    const h = harness();
    h.deps.plan.read = (w) => (w.includes('friday') ? { text: 'Crit prep', day: 0, time: '15:00' } : null);
    const bar = createBar(h.deps);
    bar.setApp(learner());
    bar.declare({ to: ['plan'] });
    bar.setText('crit prep friday 3pm');
    expect(bar.hintLine().text).toBe('sbar5.planHint{"when":"Tomorrow, 15:00","title":"Crit prep"}');
    bar.setText('crit prep');
    expect(bar.hintLine().text).toBe('sbar.planDefault');
  });
});

describe('with nowhere to write to', () => {
  it('finds with the words typed, and Enter runs the highlighted row', async () => {
    const h = harness();
    h.answers.qovi_moments = () => ({ moments: [] });
    const opened: string[] = [];
    const bar = createBar(h.deps);
    bar.setApp(learner({ course: null, keepNote: undefined, find: [{ key: 'cal', kind: 'place', label: 'Calendar', run: () => void opened.push('cal') }] }));
    bar.setText('cal');
    expect(bar.get().finding).toBe(true);
    expect(bar.findRows().map((r) => r.key)).toEqual(['cal']);
    await bar.send();
    expect(opened).toEqual(['cal']);
    expect(bar.get().finding).toBe(false);
  });
});

describe('keeping an answer', () => {
  it('keeps the question and the answer as a note marked AI, with its own receipt line', async () => {
    const h = harness();
    h.answers['GET /v1/courses/form-1/assistants'] = () => ({ assistants: [{ id: 'tutor', name: 'Tutor' }] });
    const kept: unknown[][] = [];
    const bar = createBar(h.deps);
    bar.setApp(learner({ keepNote: async (...a) => (kept.push(a), { t: 'kept', undo: async () => 'gone' }) }));
    await bar.ops.ask('why?');
    await flush();
    expect(bar.canKeepAnswer()).toBe(true);
    await bar.keepAnswer();
    expect(kept).toEqual([['sbar.a.keptFrom{"q":"why?"}\n\nAn answer.', null, { ai: true }]]);
    expect(bar.get().answer).toBeNull();
    expect(bar.get().receipt?.t).toBe('sbar.r.keptAnswer');
  });

  it('offers no Keep to a teacher without a screen of their own to keep it', async () => {
    const h = harness();
    h.answers['GET /v1/courses/form-1/assistants'] = () => ({ assistants: [{ id: 'tutor', name: 'Tutor' }] });
    const bar = createBar(h.deps);
    bar.setApp(teacher());
    await bar.ops.ask('why?');
    await flush();
    expect(bar.canKeepAnswer()).toBe(false);
  });
});

describe('losing the focus', () => {
  it('closes an empty bar, and keeps one holding words, a menu or an answer', () => {
    const bar = createBar(harness().deps);
    bar.setApp(learner());
    bar.patch({ open: true });
    bar.closeIfIdle();
    expect(bar.get().open).toBe(false);
    bar.patch({ open: true, text: 'half a thought' });
    bar.closeIfIdle();
    expect(bar.get().open).toBe(true);
    bar.patch({ text: '', menu: 'to' });
    bar.closeIfIdle();
    expect(bar.get().open).toBe(true);
  });
});

describe('voice hints', () => {
  const type = (bar: ReturnType<typeof createBar>, text: string, key: string | null, inputType = 'insertText') => {
    if (key) bar.keyDown(key, { ctrl: false, meta: false, alt: false });
    bar.input(text, inputType);
  };

  it('counts dictated words as voiced while listening, and typed or pasted words end listening', () => {
    const bar = createBar(harness().deps);
    bar.setApp(learner());
    bar.mic();
    expect(bar.get()).toMatchObject({ open: true, listening: true, voiced: false });
    type(bar, 'the joint slips', null);
    expect(bar.get()).toMatchObject({ listening: true, voiced: true });
    // A "Process" key is the input method at work, not a typed key.
    type(bar, 'the joint slips here', 'Process');
    expect(bar.get()).toMatchObject({ listening: true, voiced: true });
    type(bar, 'the joint slips here!', '!');
    expect(bar.get()).toMatchObject({ listening: false, voiced: false });

    bar.mic();
    type(bar, 'pasted words', null, 'insertFromPaste');
    expect(bar.get()).toMatchObject({ listening: false, voiced: false });
  });

  it('keeps words voiced after listening stops, until the field empties; Escape only stops listening', () => {
    const bar = createBar(harness().deps);
    bar.setApp(learner());
    bar.mic();
    type(bar, 'said aloud', null);
    bar.escape();
    expect(bar.get()).toMatchObject({ open: true, listening: false, voiced: true, text: 'said aloud' });
    type(bar, 'said aloud more', null);
    expect(bar.get().voiced).toBe(true);
    type(bar, '', 'Backspace', 'deleteContentBackward');
    expect(bar.get().voiced).toBe(false);
  });

  it('stops listening when the bar closes or finds, and keys held with Ctrl are not remembered', () => {
    const bar = createBar(harness().deps);
    bar.setApp(learner());
    bar.mic();
    bar.ops.find('plan');
    expect(bar.get().listening).toBe(false);
    bar.escape();
    bar.mic();
    bar.keyDown('v', { ctrl: true, meta: false, alt: false });
    bar.input('words', 'insertText');
    expect(bar.get()).toMatchObject({ listening: true, voiced: true });
    bar.escape();
    bar.escape();
    expect(bar.get()).toMatchObject({ open: false, listening: false });
  });
});

describe('receipts and the focus', () => {
  it('a sent note\'s receipt takes the focus; when its time is up with the focus inside, the field gets it', async () => {
    const h = harness();
    const bar = createBar(h.deps);
    let inside = false;
    let fieldFocused = 0;
    bar.setFocusCheck(() => inside);
    bar.setFocusField(() => void fieldFocused++);
    bar.setApp(learner());
    bar.setText('a note');
    await bar.send();
    expect(bar.get().receipt).toMatchObject({ t: 'kept', focus: true });
    inside = true;
    vi.advanceTimersByTime(20_000);
    expect(bar.get().receipt).toBeNull();
    expect(fieldFocused).toBe(1);
  });

  it('a receipt shown by a screen does not take the focus', () => {
    const bar = createBar(harness().deps);
    bar.setApp(learner());
    bar.ops.receipt({ t: 'Saved' });
    expect(bar.get().receipt?.focus).toBeUndefined();
  });
});

describe('find in the lecture being watched', () => {
  it('lists up to four passages holding every word, cut around the first, before the ranked rows', () => {
    const h = harness();
    h.answers.qovi_moments = () => ({ moments: [] });
    const sought: number[] = [];
    const bar = createBar(h.deps);
    bar.setApp(learner({ find: [{ key: 'p1', kind: 'place', label: 'North light studio', run: () => {} }] }));
    const passages = [5, 65, 130, 190, 250].map((t) => ({ text: `The north   light falls at ${t}`, title: 'On light', t, seek: () => void sought.push(t) }));
    passages.push({ text: 'South light only', title: 'On light', t: 300, seek: () => {} });
    bar.declare({ room: true, passages });
    bar.ops.find('North light');
    const rows = bar.findRows();
    expect(rows.slice(0, 4).map((r) => r.label)).toEqual([5, 65, 130, 190].map((t) => `“The north light falls at ${t}”`));
    expect(rows[1]!.sub).toBe('dock.at{"title":"On light","time":"1:05"}');
    expect(rows[4]!.key).toBe('p1');
    rows[2]!.run();
    expect(sought).toEqual([130]);
    bar.setText('no');
    expect(bar.findRows().some((r) => r.key.startsWith('pass-'))).toBe(false);
  });

  it('keeps a short excerpt whole and cuts a long one around the first word', () => {
    expect(excerpt('  a  short\nline ', 'short')).toBe('a short line');
    const long = `${'x'.repeat(200)} plinth ${'y'.repeat(200)}`;
    const cut = excerpt(long, 'plinth');
    expect(cut.startsWith('…') && cut.endsWith('…')).toBe(true);
    expect(cut.length).toBe(142);
    expect(cut.indexOf('plinth')).toBe(1 + 46);
    expect(excerpt(`plinth ${'z'.repeat(200)}`, 'plinth').startsWith('plinth')).toBe(true);
  });
});
