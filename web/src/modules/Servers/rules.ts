// How the Servers page reads the core's answers: error kinds, and the problems that stop an add.

export interface ServerView {
  id: string;
  address: string;
  host: string;
  domain: string;
  callsItself: string;
  verified: boolean;
  fingerprint: string;
  signIn: string;
  tools: [string, string][];
  sealed: [string, string][];
  sso: [string, string[]][];
  swayam?: boolean;
  languages?: string[];
  updates: string | null;
  added: number;
  blocked: { fingerprint: string } | null;
}

export const ERROR_KINDS = [
  'off-domain',
  'sso-not-allowed',
  'bad-signature',
  'bad-descriptor',
  'bad-key',
  'unknown-domain',
  'bad-address',
  'no-descriptor',
  'unreachable',
  'redirected',
  'too-large',
  'already-added',
  'built-in',
  'key-changed',
  'too-many',
] as const;

export function errorKind(text: string): { kind: string; detail: string } {
  for (const k of ERROR_KINDS) if (text.startsWith(k + ':')) return { kind: k, detail: text.slice(k.length + 1).trim() };
  return { kind: 'other', detail: text };
}

// The same providers and hosts the core allows.
const SSO_ALLOWED: Record<string, string[]> = {
  Google: ['accounts.google.com', 'accounts.youtube.com'],
  Microsoft: ['login.microsoftonline.com', 'login.live.com', 'account.live.com'],
};

export function insideDomain(host: string, domain: string): boolean {
  if (!domain) return false;
  const h = host.replace(/:\d+$/, '').replace(/\.$/, '').toLowerCase();
  return h === domain || h.endsWith('.' + domain);
}

export function viewProblems(v: ServerView): string[] {
  const out: string[] = [];
  if (!insideDomain(v.host, v.domain)) out.push('off-domain: ' + v.host);
  const pairs: [string, string][] = [['sign-in', v.signIn], ...(v.tools ?? []), ...(v.sealed ?? [])];
  if (v.updates) pairs.push(['updates', v.updates]);
  for (const [name, host] of pairs) if (!insideDomain(host, v.domain)) out.push(`off-domain: ${name} on ${host}`);
  for (const [label, hosts] of v.sso ?? []) {
    const allowed = SSO_ALLOWED[label];
    if (!allowed || hosts.some((h) => !allowed.includes(h))) out.push('sso-not-allowed: ' + label);
  }
  if (v.verified) out.push('verified: this version has no attestation, so nothing can be verified');
  return out;
}

/** Unblocked servers first, then blocked ones, each group in list order. */
export function orderServers(list: ServerView[]): ServerView[] {
  return [...list.filter((s) => !s.blocked), ...list.filter((s) => s.blocked)];
}

export const CHECK_KEYS: Record<string, { ok: boolean; key: string }> = {
  updated: { ok: true, key: 'srv.checkUpdated' },
  older: { ok: true, key: 'srv.checkOlder' },
  same: { ok: true, key: 'srv.checkSame' },
  blocked: { ok: false, key: 'srv.blockedTitle' },
  stillBlocked: { ok: false, key: 'srv.blockedTitle' },
};
