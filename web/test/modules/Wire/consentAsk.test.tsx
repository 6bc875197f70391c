import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { setOutboxUser } from '../../../src/frame/outbox';
import { readThing } from '../../../src/frame/wire/thing';
import { setLanguage } from '../../../src/i18n/lang';
import { ThingPage } from '../../../src/modules/Wire';
import { FieldTrials } from '../../../src/modules/Wire/ConsentAsk';
import { askables, canRecord, consentAskError, formsCount, newTrialForm, readHandinConsent, readTrials, trialBody } from '../../../src/modules/Wire/consentAsk';
import { makeFakeCore } from '../../frame/fakeCore';

const handin = (consent: unknown, children: unknown[] = []) =>
  readThing({ id: 7, kind: 'handin', title: 'Final board', role: 'teacher', can: ['assess'], consent, children })!;

describe('asking for consent on a hand-in', () => {
  it('reads the record leniently: refused AI reading, requests with their answers, malformed rows dropped', () => {
    expect(readHandinConsent(undefined)).toBeNull();
    expect(readHandinConsent([1])).toBeNull();
    const c = readHandinConsent({
      aiReading: false,
      requests: [{ thing: 7, purpose: 'show-work', place: 'course', answers: [{ name: 'Ravi', answer: 'yes' }, { answer: 'no' }] }, { purpose: 'show-work' }, 'x'],
    })!;
    expect(c.aiReading).toBe(false);
    expect(c.requests).toEqual([{ thing: '7', purpose: 'show-work', place: 'course', answers: [{ name: 'Ravi', answer: 'yes' }] }]);
    expect(readHandinConsent({}))
      .toEqual({ aiReading: true, requests: [] });
  });

  it.each([
    ['nothing asked yet', [], ['show-work:7', 'crit-example:30', 'crit-example:31']],
    ['the hand-in asked', [{ thing: 7, purpose: 'show-work' }], ['crit-example:30', 'crit-example:31']],
    ['one crit asked', [{ thing: 30, purpose: 'crit-example' }], ['show-work:7', 'crit-example:31']],
    ['everything asked', [{ thing: 7, purpose: 'show-work' }, { thing: '30', purpose: 'crit-example' }, { thing: 31, purpose: 'crit-example' }], []],
  ])('with %s, offers %j', (_, requests, want) => {
    const children = [
      { id: 30, kind: 'feedback', kindName: 'Feedback', by: 'Asha' },
      { id: 31, kind: 'jurynote', kindName: 'Jury note', by: 'Meera' },
      { id: 32, kind: 'assessment', by: 'Asha' },
    ];
    const t = handin({ requests }, children);
    expect(askables(t, readHandinConsent(t.raw.consent)!).map((a) => `${a.purpose}:${a.thing}`)).toEqual(want);
  });
});

describe('field trials', () => {
  it.each([
    ['', 0],
    ['abc', 0],
    [' 3 ', 3],
    ['0', 0],
  ])('forms %j count as %j', (text, n) => expect(formsCount(text)).toBe(n));

  it.each([
    [{}, false],
    [{ prototype: 'Stool', date: '2026-09-09', forms: '2' }, false],
    [{ prototype: 'Stool', date: '2026-09-09', forms: '0', keptBy: 'Asha' }, false],
    [{ prototype: 'Stool', date: '2026-09-09', forms: 'two', keptBy: 'Asha' }, false],
    [{ prototype: ' ', date: '2026-09-09', forms: '2', keptBy: 'Asha' }, false],
    [{ prototype: 'Stool', date: '2026-09-09', forms: '2', keptBy: 'Asha' }, true],
  ])('the form %j can be recorded: %j', (part, want) => expect(canRecord({ ...newTrialForm(), ...part })).toBe(want));

  it('sends forms as a number and reads only a list of trials', () => {
    expect(trialBody({ ...newTrialForm(), prototype: ' Stool ', date: '2026-09-09', forms: 'x', keptBy: 'Asha' })).toMatchObject({ prototype: 'Stool', forms: 0 });
    expect(readTrials({ trials: [{ prototype: 'Stool', forms: '4' }, null] })).toMatchObject([{ prototype: 'Stool', forms: 4, keptBy: '' }]);
    for (const wrong of [null, [], { trials: {} }, { trials: 'none' }, 'ok']) {
      let said = '';
      try {
        readTrials(wrong);
      } catch (e) {
        said = consentAskError(e);
      }
      expect(said).toBe("The server's answer could not be read, so nothing here was changed. Try again in a moment.");
    }
  });
});

describe('on the page', () => {
  let core: ReturnType<typeof makeFakeCore>;
  let consent: Record<string, unknown>;
  let trials: unknown;
  let refuse = '';
  beforeEach(() => {
    consent = { aiReading: false, requests: [] };
    trials = { trials: [] };
    refuse = '';
    core = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      const path = String(args.path);
      if (path.startsWith('/v1/wire/d1/thing/7?') || path === '/v1/wire/d1/thing/7')
        return { id: 7, kind: 'handin', title: 'Final board', role: 'teacher', can: [], consent, children: [{ id: 30, kind: 'feedback', kindName: 'Feedback', by: 'Asha' }] };
      if (path.startsWith('/v1/wire/d1/thing/30/consent-request')) {
        if (refuse) throw new Error(refuse);
        consent = { ...consent, requests: [{ thing: 30, purpose: 'crit-example', place: 'showcase', answers: [{ name: 'Asha', answer: '' }] }] };
        return {};
      }
      if (path.startsWith('/v1/wire/d1/field-trials')) {
        if (args.method === 'POST') return trials;
        return { trials: [] };
      }
      return null;
    });
    setBridge(core.bridge);
    setOutboxUser('asha');
  });
  afterEach(() => {
    cleanup();
    setOutboxUser(null);
    setLanguage('en');
  });
  const gateway = (prefix: string) => core.named('gateway').filter((a) => String(a.path).startsWith(prefix));

  it('asks to use a crit as an example after a refusal, and shows the request with its answer', async () => {
    render(<ThingPage slug="d1" id={7} />);
    await screen.findByText('Not everyone who made this hand-in agreed to AI reading, so the AI does not read it.');
    // A refusal keeps the form open with its choice and says why through the family's words.
    refuse = 'asked already (409)';
    fireEvent.click(await screen.findByText('Ask to use the Feedback by Asha as an example'));
    fireEvent.change(document.querySelector('select[name=place]')!, { target: { value: 'showcase' } });
    fireEvent.click(screen.getByText('Send the request'));
    await screen.findByText('This piece has been asked about already: each piece can be asked for once.');
    expect((document.querySelector('select[name=place]') as HTMLSelectElement).value).toBe('showcase');
    refuse = '';
    fireEvent.click(screen.getByText('Send the request'));
    await screen.findByText('The request is sent. They answer it in My consents.');
    expect(gateway('/v1/wire/d1/thing/30/consent-request').map((a) => [a.path, a.method, a.body])).toEqual([
      ['/v1/wire/d1/thing/30/consent-request', 'POST', { purpose: 'crit-example', place: 'showcase', until: 'withdrawn' }],
      ['/v1/wire/d1/thing/30/consent-request', 'POST', { purpose: 'crit-example', place: 'showcase', until: 'withdrawn' }],
    ]);
    // Reloaded: the request is listed with the answer still to come, and the crit is not offered again.
    await screen.findByText('Asked to use the Feedback by Asha as an example');
    expect(document.querySelector('[data-consent-requests]')!.textContent).toContain('Asha: no answer yet');
    expect(screen.queryByText('Ask to use the Feedback by Asha as an example')).toBeNull();
    expect(screen.getByText('Ask to show this hand-in')).toBeTruthy();
  });

  it('carries the page language on the request path', async () => {
    render(<ThingPage slug="d1" id={7} />);
    fireEvent.click(await screen.findByText('Ask to show this hand-in'));
    setLanguage('ta');
    fireEvent.click(document.querySelector('[data-consent-form] button[type=submit]')!);
    await waitFor(() => expect(gateway('/v1/wire/d1/thing/7/consent-request').map((a) => a.path)).toEqual(['/v1/wire/d1/thing/7/consent-request?lang=ta']));
  });

  it('records a field trial, replaces the list, empties the form; a wrong-shaped answer keeps what was typed', async () => {
    render(<FieldTrials slug="d1" />);
    await screen.findByText('No field trials recorded yet.');
    const fill = (name: string, value: string) => fireEvent.change(document.querySelector(`[name=${name}]`)!, { target: { value } });
    const record = () => screen.getByText('Record') as HTMLButtonElement;
    fill('prototype', 'Folding stool');
    fill('date', '2026-09-09');
    fill('keptBy', 'Asha Rao');
    expect(record().disabled).toBe(true);
    fill('forms', '6');
    expect(record().disabled).toBe(false);
    trials = { ok: true };
    fireEvent.click(record());
    await screen.findByText("The server's answer could not be read, so nothing here was changed. Try again in a moment.");
    expect((document.querySelector('[name=prototype]') as HTMLInputElement).value).toBe('Folding stool');
    expect(screen.getByText('No field trials recorded yet.')).toBeTruthy();
    trials = { trials: [{ prototype: 'Folding stool', date: '2026-09-09', place: '', forms: 6, keptBy: 'Asha Rao' }] };
    fireEvent.click(record());
    await screen.findByText('The field trial is recorded.');
    expect(screen.getByText('Folding stool')).toBeTruthy();
    expect((document.querySelector('[name=prototype]') as HTMLInputElement).value).toBe('');
    expect(gateway('/v1/wire/d1/field-trials').filter((a) => a.method === 'POST').at(-1)!.body).toEqual({
      prototype: 'Folding stool', date: '2026-09-09', place: '', forms: 6, keptBy: 'Asha Rao', file: '', safety: '', ethics: '',
    });
  });
});
