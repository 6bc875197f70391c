import { beforeEach, describe, expect, it, vi } from 'vitest';
import { redactText } from '../../src/boot/redact';
import { installErrorListeners, RateGate, reportError, resetReporterForTest, setErrorEnvironment, setErrorLog, setErrorNames, whereLabel, errorReportText, type ErrorEntry } from '../../src/boot/reporter';
import { setBridge } from '../../src/platform';
import { errlogClear, errlogRead, errlogWrite } from '../../src/frame/core/errlog';
import { studioState } from '../../src/frame/core/studioState';

describe('redaction rules', () => {
  const t24 = 'abcd1234efgh5678ijkl9012';
  it.each([
    ['Windows user folder', 'at C:\\Users\\Ana Maria\\AppData\\x', 'at C:\\Users\\[user]\\AppData\\x'],
    ['Unix user folders', 'open /Users/ana/Library/x and /home/ana/y', 'open /Users/[user]/Library/x and /home/[user]/y'],
    ['lower-case users left alone', '/users/ana/x', '/users/ana/x'],
    ['bearer', 'sent bearer abc.DEF-123', 'sent Bearer [token]'],
    ['three-part token', 'jwt eyJhbGciOi.eyJzdWIi.sig_01 end', 'jwt [token] end'],
    ['address query', 'GET https://h.example/p/q?code=1#x done', 'GET https://h.example/p/q?[query] done'],
    ['app scheme query', 'kelmapp://localhost/index.html?own=easel', 'kelmapp://localhost/index.html?[query]'],
    ['unlisted scheme keeps only path', 'ftp://h/p?a=b', 'ftp://h/p?[query]'],
    ['secret-named keys', 'password=hunter2 api_key: "zz"', 'password=[hidden] api_key: "[hidden]"'],
    ['session_id is no secret key', 'session_id=abc', 'session_id=abc'],
    ['authorization header', 'Authorization: Bearer abc123', 'Authorization: [hidden] [token]'],
    ['email', 'mail ana.m@school.example.org now', 'mail [email] now'],
    ['long mixed token', `id ${t24}`, 'id [token]'],
    ['23 characters stay', `id ${t24.slice(1)}`, `id ${t24.slice(1)}`],
    ['letters only stay', `id ${'a'.repeat(30)}`, `id ${'a'.repeat(30)}`],
    ['empty', '', ''],
  ])('%s', (_n, input, want) => expect(redactText(input)).toBe(want));
});

describe('reporter', () => {
  let sent: Record<string, unknown>[];
  let now: number;
  let asked: string[];
  beforeEach(() => {
    sent = [];
    now = 1_000_000;
    resetReporterForTest(() => now);
    setErrorLog({ write: errlogWrite, read: errlogRead, clear: errlogClear });
    asked = [];
    setBridge({
      invoke: async (cmd, args) => {
        asked.push(cmd);
        if (cmd === 'errlog_write') sent.push(args);
        if (cmd === 'studio_state') return { environment: 'staging' };
        return null;
      },
      listen: async () => () => {},
      channel: () => ({ id: 1, onmessage: () => {}, toJSON: () => '__CHANNEL__:1' }),
    });
  });

  it('sends one report per message in 10 s and at most 20 a minute', async () => {
    setErrorEnvironment('production');
    for (let i = 0; i < 100; i++) reportError('script', new Error('same'));
    now += 10_000;
    reportError('script', new Error('same'));
    for (let i = 0; i < 25; i++) reportError('page', `different ${i}`);
    await Promise.resolve();
    expect(sent).toHaveLength(20);
    expect(sent[0]).toMatchObject({ env: 'production', kind: 'script', msg: 'Error: same', at: 'start' });
  });

  it('the gate forgets the oldest of 200 keys', () => {
    const g = new RateGate();
    for (let i = 0; i < 201; i++) g.allow(`k${i}`, i * 60_000);
    expect(g.allow('k0', 201 * 60_000)).toBe(true);
  });

  it('holds 20 reports until the environment is known', async () => {
    for (let i = 0; i < 25; i++) reportError('promise', `early ${i}`);
    expect(sent).toHaveLength(0);
    setErrorEnvironment('production');
    await Promise.resolve();
    expect(sent.map((r) => r.msg)).toEqual(Array.from({ length: 20 }, (_, i) => `early ${i}`));
  });

  it.each([
    ['the state the page already asked for', Promise.resolve({ environment: 'production' }), 'production', 0],
    ['its own question to the core', 'ask', 'staging', 1],
  ])('reads the environment for held reports from %s', async (_n, state, env, questions) => {
    reportError('promise', 'before the state');
    installErrorListeners(state === 'ask' ? studioState() : (state as Promise<unknown>));
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toMatchObject({ env, msg: 'before the state' });
    expect(asked.filter((c) => c === 'studio_state')).toHaveLength(questions);
  });

  it('masks names of three characters or more, cuts long messages and fixes odd kinds', async () => {
    setErrorEnvironment('production');
    setErrorNames(() => ['Ana Maria', 'Al', 'ana.m']);
    reportError('weird', 'failed for Ana Maria (ana.m) and Al');
    reportError('page', 'x'.repeat(600));
    await Promise.resolve();
    expect(sent[0]).toMatchObject({ kind: 'script', msg: 'failed for [user] ([user]) and Al' });
    expect(sent[1]!.msg).toBe('x'.repeat(500) + '…');
  });

  it('cuts message, stack and place at character boundaries', async () => {
    setErrorEnvironment('production');
    const emoji = '\u{1F600}';
    const err = new Error('');
    err.message = 'x'.repeat(490) + emoji.repeat(10);
    err.stack = 's'.repeat(3999) + emoji;
    reportError('script', err, 'p'.repeat(79) + emoji);
    await Promise.resolve();
    const lone = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
    for (const key of ['msg', 'stack', 'at']) expect(sent[0]![key]).not.toMatch(lone);
    expect(sent[0]!.msg).toBe('Error: ' + 'x'.repeat(490) + '\u{1F600}'.repeat(1) + '…');
  });

  it('labels views by kind and sub-place', () => {
    expect(whereLabel({ kind: 'place', id: 't-today' })).toBe('place:t-today');
    expect(whereLabel({ kind: 'you', page: 'keys' })).toBe('you:keys');
    expect(whereLabel({ kind: 'Room' })).toBe('other');
  });

  it('the report text stops before the cap', () => {
    const e = (i: number): ErrorEntry => ({ t: 0, kind: 'page', msg: `${i}`.padEnd(1000, 'm'), stack: '', where: '', v: '1', os: 'linux' });
    const text = errorReportText([e(1), e(2), e(3), e(4)], 'head', 3500);
    expect(text.split('\n\n')).toHaveLength(4);
  });
});
