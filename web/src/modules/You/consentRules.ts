// How My consents words an answer and the way it was given.

/** The answer as the page names it; an unknown one reads as withdrawn. */
export function shownAnswer(answer: string): 'yes' | 'yesn' | 'no' | 'wd' {
  return answer === 'yes' || answer === 'yesn' || answer === 'no' ? answer : 'wd';
}

/** The server's words for how an answer was given: in the desktop app, on the website, or neither. */
export function howGiven(how: string): 'inApp' | 'onSite' | null {
  if (/\b(app|desktop|studio)\b/i.test(how)) return 'inApp';
  if (/\b(web|website|site)\b/i.test(how)) return 'onSite';
  return null;
}
