import { afterEach, describe, expect, it } from 'vitest';
import { ApiError, errorKey, errorText, isApiCode, toApiError, type ErrorTextOptions } from '../../src/frame/apiCore';
import { loadLanguage, setLanguage, CATALOGUES } from '../../src/i18n/lang';

describe('toApiError', () => {
  const cases: [string, unknown, Partial<ApiError>][] = [
    ['coded lib error', '[lib-offline] The Library is not reachable (503)', { kind: 'http', code: 'lib-offline', message: 'The Library is not reachable', status: 503 }],
    ['status only', 'No such course (404)', { kind: 'http', code: null, message: 'No such course', status: 404 }],
    ['offline with Error prefix', 'Error: could not reach lessons.example', { kind: 'offline' }],
    ['signed out', 'signed-out', { kind: 'signed_out', message: 'signed-out' }],
    ['multi-line message', '[crit-closed] line one\nline two (409)', { kind: 'http', code: 'crit-closed', message: 'line one\nline two', status: 409 }],
    ['code too long', `[${'a'.repeat(41)}] msg (400)`, { kind: 'http', code: null, message: `[${'a'.repeat(41)}] msg`, status: 400 }],
    ['other', 'bad environment', { kind: 'other', message: 'bad environment' }],
    ['typed record', { kind: 'http', status: 429, code: 'rate-limited', message: 'slow down', retryAfter: 90 }, { kind: 'http', code: 'rate-limited', retryAfter: 90 }],
  ];
  it.each(cases)('%s', (_name, input, want) => {
    expect(toApiError(input)).toMatchObject(want);
  });

  it('writes coded errors back in the core\'s own shape', () => {
    const text = '[lib-offline] The Library is not reachable (503)';
    expect(String(toApiError(text))).toBe(text);
    expect(String(toApiError('No such course (404)'))).toBe('No such course (404)');
    expect(isApiCode('[lib-offline] x (503)', 'lib-offline')).toBe(true);
  });
});

describe('errorText', () => {
  afterEach(() => setLanguage('en'));

  it('shows the server sentence in English and the catalogue text elsewhere', async () => {
    expect(errorText('No such course (404)')).toBe('No such course');
    await loadLanguage('hi');
    setLanguage('hi');
    expect(errorText('No such course (404)')).toBe(CATALOGUES.hi['api.e.notFound']);
    expect(errorText('Error: could not reach x')).toBe(CATALOGUES.hi['api.e.offline']);
    expect(errorText('signed-out', { signedOut: 'err.unknownReason' })).toBe(CATALOGUES.hi['err.unknownReason']);
  });

  it('adds the wait hint for the wait codes', async () => {
    await loadLanguage('hi');
    setLanguage('hi');
    const rl = (retryAfter: number) => errorText({ kind: 'http', status: 429, code: 'rate-limited', message: 'x', retryAfter });
    const base = CATALOGUES.hi['api.e.rateLimited'];
    expect(rl(90)).toBe(`${base} 2 मिनट बाद दोबारा कोशिश करें।`);
    expect(rl(30)).toBe(`${base} ${CATALOGUES.hi['api.e.tryIn1']}`);
    expect(rl(7200)).toBe(`${base} ${CATALOGUES.hi['api.e.tryLater']}`);
    expect(errorText({ kind: 'http', status: 404, code: 'not-found', message: 'x', retryAfter: 30 })).toBe(CATALOGUES.hi['api.e.notFound']);
  });

  // A family's table: its codes, an older route's bare error word, a status; its words win in every language.
  const family: ErrorTextOptions = { signedOut: 'look.signedOut', codes: { 'crit-not-now': 'call10.err.notLive', needsProject: 'look.needsProject', '429': 'call10.err.many' }, program: 'fx.cantLoad' };
  const http = (status: number, message: string, code: string | null = null) => new ApiError({ kind: 'http', status, code, message });
  it.each([
    ['a family code', http(409, 'Not while held', 'crit-not-now'), 'call10.err.notLive', 'call10.err.notLive'],
    ['an older route\'s error word', http(409, 'needsProject'), 'look.needsProject', 'look.needsProject'],
    ['a status the family names', http(429, 'slow down'), 'call10.err.many', 'call10.err.many'],
    ['signed out', new ApiError({ kind: 'signed_out', message: 'signed-out' }), 'look.signedOut', 'look.signedOut'],
    ['a fault of the page', new TypeError('x is undefined'), 'fx.cantLoad', 'fx.cantLoad'],
    ['a code the family does not name', http(404, 'no such look', 'not-found'), 'no such look', 'api.e.notFound'],
  ])('says %s with the family\'s words', async (_name, error, en, hi) => {
    const said = (key: string, lang: 'en' | 'hi') => (key.includes('.') ? CATALOGUES[lang][key] : key);
    expect(errorText(error, family)).toBe(said(en, 'en'));
    await loadLanguage('hi');
    setLanguage('hi');
    expect(errorText(error, family)).toBe(said(hi, 'hi'));
  });

  it('gives the family key itself, and none for what the table does not name', () => {
    expect(errorKey(http(409, 'x', 'crit-not-now'), family.codes!)).toBe('call10.err.notLive');
    expect(errorKey(http(500, 'needs'), family.codes!)).toBeNull();
    expect(errorKey(new Error('needsProject'), family.codes!)).toBeNull();
  });
});
