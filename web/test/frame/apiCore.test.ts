import { afterEach, describe, expect, it } from 'vitest';
import { ApiError, errorText, isApiCode, toApiError } from '../../src/frame/apiCore';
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
});
