// The care check the bar runs before words leave for the AI or a group: words about ending one's life are "acute",
// other words about how the writer feels are "distress". Words about the people a design serves are left alone.
const ACUTE = [/\bkill (my ?self|me)\b/, /\bend (my|it all|my life)\b/, /\bsuicid/, /\bwant to die\b/, /\bself[- ]harm/, /\bhurt (my ?self)\b/, /\bno reason to live\b/];
const DISTRESS = [
  /\bi(?:'m| am) (so |really |very )?(sad|depressed|anxious|hopeless|worthless|lonely|scared|miserable|overwhelmed|exhausted)\b/,
  /\bi feel (so |really |very )?(sad|depressed|anxious|hopeless|worthless|lonely|scared|miserable|awful|terrible|overwhelmed|empty|alone)\b/,
  /\bi can(?:no|')t cope\b/,
  /\bpanic attack/,
  /\bnobody (cares|likes me)\b/,
];

export function plainWords(text: string): string {
  return text.normalize('NFC').replace(/[\u2018\u2019]/g, "'").replace(/[\u201C\u201D]/g, '"').toLowerCase();
}

export function feelingsCheck(text: string): 'acute' | 'distress' | null {
  const plain = plainWords(text);
  if (ACUTE.some((re) => re.test(plain))) return 'acute';
  if (DISTRESS.some((re) => re.test(plain))) return 'distress';
  return null;
}
