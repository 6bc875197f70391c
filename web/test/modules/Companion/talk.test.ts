import { describe, expect, it } from 'vitest';
import { classifyTalk, judgeReply } from '../../../src/modules/Companion/talk';

describe('a talk message', () => {
  it.each([
    ['   ', false, true, 'none'],
    ['I feel so lonely these days', false, true, 'people'],
    ['I feel so lonely these days', true, true, 'send'],
    ['Which hinge should I test next?', false, true, 'send'],
    ['Which hinge should I test next?', false, false, 'needs-yes'],
  ] as const)('%j (work %s, ready %s) goes to %s', (text, work, ready, route) => expect(classifyTalk(text, work, ready)).toBe(route));
});

describe('judging the reply', () => {
  it.each([
    ['[people]', 'x', 'people'],
    ['  ', 'x', 'people'],
    ['Which moment shows the second joint? [2]', 'hinges', 'answer'],
  ] as const)('%j is %s', (reply, message, kind) => expect(judgeReply(reply, message).kind).toBe(kind));
  it('marks acute words in the message', () => {
    expect(judgeReply('[PEOPLE]', 'I want to die').acute).toBe(true);
  });
});
