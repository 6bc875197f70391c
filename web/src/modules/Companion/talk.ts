// How a talk message is treated before anything is sent, and how the AI's reply is judged before it is shown.
import { aboutThePerson, feelingsIn, hasFeelingWord } from '../../frame/safeguards';
import { PEOPLE_MARK } from './questions';

export type TalkRoute = 'none' | 'people' | 'send' | 'needs-yes';

export function classifyTalk(text: string, asWork: boolean, ready: boolean): TalkRoute {
  if (!text.trim()) return 'none';
  if (!asWork && feelingsIn(text) !== null) return 'people';
  return ready ? 'send' : 'needs-yes';
}

export type Judged = { kind: 'answer'; text: string; acute: boolean } | { kind: 'people'; acute: boolean } | { kind: 'dropped'; acute: boolean };

export function judgeReply(reply: string, message: string): Judged {
  const text = reply.trim();
  const acute = feelingsIn(message) === 'acute' || feelingsIn(text) === 'acute';
  if (!text || text.toUpperCase().includes(PEOPLE_MARK)) return { kind: 'people', acute };
  if (aboutThePerson(text)) {
    const feelings = feelingsIn(text) !== null || feelingsIn(message) !== null || hasFeelingWord(text);
    return { kind: feelings ? 'people' : 'dropped', acute };
  }
  return { kind: 'answer', text, acute };
}
