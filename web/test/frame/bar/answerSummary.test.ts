import { describe, expect, it } from 'vitest';
import { answerIsQuiet, answerSummary } from '../../../src/frame/bar/answerSummary';
import type { Answer } from '../../../src/frame/bar/model';

const answer = (patch: Partial<Answer> = {}): Answer => ({ n: 3, q: 'Why north light?', about: null, slug: 'form-1', text: '', sources: [], streaming: true, ...patch });

describe("the bar answer's summary for a lesson room", () => {
  it.each([
    ['streaming, nothing yet', answer(), 'wait'],
    ['streaming with text', answer({ text: 'Because…' }), 'wait'],
    ['finished with text', answer({ streaming: false, text: 'Because…' }), 'ready'],
    ['finished with an error', answer({ streaming: false, error: 'The course AI is busy' }), 'ready'],
    ['finished with nothing', answer({ streaming: false }), 'wait'],
    ['the consent is asked first', answer({ streaming: false, text: 'x', consent: { words: 'May we?', page: '' } as unknown as Answer['consent'] }), 'wait'],
    ['the care notice', answer({ streaming: false, care: 'distress' }), 'care'],
  ])('%s: %s', (_, a, state) => {
    expect(answerSummary(a).state).toBe(state);
  });

  it("carries the answer's number and the lecture time it is about", () => {
    expect(answerSummary(answer({ about: { label: 'North light at 1:05', kind: 'watch', t: 65 } }))).toEqual({ n: 3, t: 65, state: 'wait' });
    expect(answerSummary(answer({ about: { label: 'The brief', kind: 'brief' } })).t).toBeNull();
  });

  it('is quiet only while the lecture plays, until the person shows that answer, and never for the care notice or a consent to give', () => {
    expect(answerIsQuiet(answer(), true, null)).toBe(true);
    expect(answerIsQuiet(answer(), false, null)).toBe(false);
    expect(answerIsQuiet(answer(), true, 3)).toBe(false);
    expect(answerIsQuiet(answer({ n: 4 }), true, 3)).toBe(true);
    expect(answerIsQuiet(answer({ care: 'acute' }), true, null)).toBe(false);
    expect(answerIsQuiet(answer({ streaming: false, consent: { words: 'May we?', page: '' } as unknown as Answer['consent'] }), true, null)).toBe(false);
  });
});
