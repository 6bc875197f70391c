// The nine masking rules of the core's error log, in the same order, so that nothing personal leaves the page.

const RULES: [RegExp, string | ((m: string) => string)][] = [
  [/([a-z]:[\\/]+users[\\/]+)[^\\/:\r\n"']+/gi, '$1[user]'],
  [/(\/(?:Users|home)\/)[^/\s:]+/g, '$1[user]'],
  [/\bbearer\s+[A-Za-z0-9._~+/=-]+/gi, 'Bearer [token]'],
  [/\beyJ[A-Za-z0-9_-]{6,}(?:\.[A-Za-z0-9_-]+){1,2}/g, '[token]'],
  [/((?:https?|wss?|kelmapp):\/\/[^\s?#'"<>]*)[?#][^\s'"<>)]*/g, '$1?[query]'],
  [
    /\b([a-z_]*(?:token|password|passwd|secret|session|cookie|apikey|api_key|authorization|auth|code|key|ticket|sig))(["']?\s*[:=]\s*["']?)[^\s"',;&)}]+/gi,
    '$1$2[hidden]',
  ],
  [/\?[A-Za-z0-9_.~%-]+=[^\s'"<>)]*/g, '?[query]'],
  [/[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/g, '[email]'],
  [
    /\b[A-Za-z0-9_-]*[0-9][A-Za-z0-9_-]*[A-Za-z][A-Za-z0-9_-]*\b|\b[A-Za-z0-9_-]*[A-Za-z][A-Za-z0-9_-]*[0-9][A-Za-z0-9_-]*\b/g,
    (m) => (m.length >= 24 ? '[token]' : m),
  ],
];

export function redactText(text: string): string {
  let out = text;
  for (const [re, rep] of RULES) {
    re.lastIndex = 0;
    out = typeof rep === 'string' ? out.replace(re, rep) : out.replace(re, rep);
  }
  return out;
}
