import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../src/platform';
import { askConsentGate, askErrorWords, lectureTitle, rememberAskAnswer, stepLines, stepsLabel } from '../../src/frame/ask';
import { AnswerText, answerBlocks } from '../../src/frame/askAnswer';
import { consentErrorWords, currentChoices, isYes, joinInTwoColumns, readConsentState, withPageLanguage, readWords } from '../../src/frame/consent';
import { resetPerson } from '../../src/frame/kit3/localKeys';
import { makeFakeCore } from './fakeCore';

afterEach(cleanup);

describe('lecture titles', () => {
  it.each([
    ['Lecture 4: Light', 'Lecture 4 · Light'],
    ['Lecture 12 - Ramps', 'Lecture 12 · Ramps'],
    ['Lecture\u00a03 – Stairs', 'Lecture\u00a03 · Stairs'],
    ['Lectures on light', 'Lectures on light'],
    ['Lecture 4 Light', 'Lecture 4 Light'],
  ])('%s reads %s', (text, want) => {
    expect(lectureTitle(text)).toBe(want);
  });
});

describe('answer text', () => {
  it('reads lists, headings and paragraphs', () => {
    const blocks = answerBlocks('# Light\r\nfirst line\nsecond line\n\n- one\n* two\n1. first\n2) second\n\nend');
    expect(blocks.map((b) => b.t)).toEqual(['h', 'p', 'ul', 'ol', 'p']);
    expect(blocks[1]).toEqual({ t: 'p', parts: [{ t: 'text', text: 'first line second line' }] });
    expect(blocks[2]).toMatchObject({ items: [[{ text: 'one' }], [{ text: 'two' }]] });
  });

  it('never interprets markup and opens only course-site links', () => {
    const opened: string[] = [];
    render(
      <AnswerText
        text={'See [the lecture](https://site.test/l/4) and [elsewhere](https://other.test/x), **bold** `code` *it* <img src=x onerror=alert(1)> [js](javascript:alert(1))'}
        site="https://site.test"
        open={(u) => opened.push(u)}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'the lecture' }));
    expect(opened).toEqual(['https://site.test/l/4']);
    expect(screen.queryByRole('button', { name: 'elsewhere' })).toBeNull();
    expect(screen.getByText(/elsewhere \(https:\/\/other\.test\/x\)/)).toBeTruthy();
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getByText('bold').tagName).toBe('STRONG');
    expect(screen.getByText('code').tagName).toBe('CODE');
    expect(screen.getByText('it').tagName).toBe('EM');
    expect(screen.queryByRole('button', { name: 'js' })).toBeNull();
  });
});

describe('the steps line', () => {
  it.each([
    [{ sources: null, streaming: true, error: false }, 'Reading the lectures…', 'Looking through the course’s lectures…', 'Writing the answer…'],
    [{ sources: 0, streaming: false, error: false }, 'No lecture passage used', 'Found no passage that covers it', 'Wrote the answer'],
    [{ sources: 1, streaming: false, error: true }, 'Read 1 lecture passage', 'Found 1 lecture passage', 'Stopped before the answer was finished'],
    [{ sources: 3, streaming: false, error: false }, 'Read 3 lecture passages', 'Found 3 lecture passages', 'Wrote the answer'],
  ])('%j', (s, label, found, last) => {
    const steps = { assistant: 'Tutor', lesson: null, ...s };
    expect(stepsLabel(steps)).toBe(label);
    const lines = stepLines(steps);
    expect(lines[0]).toBe('Asked Tutor');
    expect(lines[2]).toBe(found);
    expect(lines[3]).toBe(last);
  });
});

const words = { lang: 'en', purpose: 'ask-abroad', title: 'Ask abroad', fp: 'f1' };

describe('the consent gate', () => {
  let core: ReturnType<typeof makeFakeCore>;
  let ask: string | null;
  beforeEach(() => {
    resetPerson();
    ask = 'no';
    core = makeFakeCore((cmd, args) => {
      if (cmd === 'gateway' && args.path === '/v1/consent') return { ask, askWords: words, page: 'https://site.test/consents/' };
      throw new Error('unexpected');
    });
    setBridge(core.bridge);
  });

  it('shows the card while the answer is no, and asks no more once yes is remembered', async () => {
    expect(await askConsentGate()).toMatchObject({ words: { fp: 'f1' }, page: 'https://site.test/consents/' });
    expect(await askConsentGate()).not.toBeNull();
    rememberAskAnswer('yes');
    expect(await askConsentGate()).toBeNull();
    expect(core.named('gateway')).toHaveLength(2);
  });

  it('lets the question go when the state cannot be read, and a refusal brings the card back', async () => {
    core.setAnswer(() => {
      throw new Error('could not reach the Kelm gateway: dns error');
    });
    expect(await askConsentGate()).toBeNull();
    rememberAskAnswer('yes');
    expect(askErrorWords('Error: [consent-needed] You need to agree to it first (403)')).toBe('You need to agree to it first');
    core.setAnswer(() => ({ ask: 'no', askWords: words, page: '' }));
    expect(await askConsentGate()).not.toBeNull();
  });

  it('tells a signed-out person to sign in again', () => {
    expect(askErrorWords('signed-out')).toBe('Sign in again to ask.');
  });
});

describe('consent state', () => {
  it.each([
    ['/v1/consent', 'en', '/v1/consent'],
    ['/v1/consent', 'hi', '/v1/consent?lang=hi'],
    ['/v1/wire/a/field-trials?x=1', 'ta', '/v1/wire/a/field-trials?x=1&lang=ta'],
  ])('%s in %s is %s', (path, lang, want) => {
    expect(withPageLanguage(path, lang)).toBe(want);
  });

  it.each([
    ['Error: not in the course (403)', 'not in the course'],
    ['[busy] busy now (503)', 'busy now'],
    ['signed-out', 'Sign in again to ask.'],
  ])('the error words of %s', (e, want) => {
    expect(consentErrorWords(e)).toBe(want);
  });

  it.each([
    ['yes', true],
    ['yesn', true],
    ['no', false],
    ['wd', false],
  ])('%s counts as yes: %s', (a, want) => {
    expect(isYes(a)).toBe(want);
  });

  it('groups the record into choices now', () => {
    const state = readConsentState({
      joined: true,
      mine: [
        { id: 5, purpose: 'tool', about: 'sketch', answer: 'yes' },
        { id: 4, purpose: 'tool', about: 'plan', answer: 'no' },
        { id: 3, purpose: 'ask-abroad', answer: 'yes' },
        { id: 2, purpose: 'ask-abroad', answer: 'no' },
        { id: 1, purpose: 'field-trial', answer: 'yes' },
      ],
      courses: [
        { id: 7, slug: 'light', title: 'Light', aiReading: 'no' },
        { id: 8, slug: 'ramps', title: 'Ramps', aiReading: null },
      ],
    });
    const choices = currentChoices(state);
    expect(choices.map((c) => [c.purpose, c.about, c.current.answer, c.history.length])).toEqual([
      ['tool', 'sketch', 'yes', 1],
      ['tool', 'plan', 'no', 1],
      ['ask-abroad', null, 'yes', 2],
      ['ai-reading', null, 'no', 1],
    ]);
    expect(choices[3]!.course).toBe('Light');
  });

  it.each([
    ['ta', 'en', true],
    ['te', 'en', true],
    ['hi', 'en', false],
    ['ta', 'ta', false],
  ])('joining words in %s (words in %s) show two columns: %s', (page, lang, want) => {
    expect(joinInTwoColumns(readWords({ lang, purpose: 'join', fp: 'j' }), page)).toBe(want);
  });
});
