// The "Bring a brief" form: its limits, its checks, and the body it sends.

export type Owner = 'me' | 'org' | 'community';

export interface OfferForm {
  name: string;
  email: string;
  org: string;
  owner: Owner | '';
  problem: string;
  people: string;
  help: string;
  agreeOwn: boolean;
  agreeRead: boolean;
  agreeAdult: boolean;
  agreePrivacy: boolean;
  /** The hidden field that only a machine fills in. */
  website: string;
}

export const OFFER_LIMITS = { name: 120, email: 190, org: 160, problem: 3000, people: 1000, help: 1000 } as const;

export const emptyOffer = (): OfferForm => ({
  name: '',
  email: '',
  org: '',
  owner: '',
  problem: '',
  people: '',
  help: '',
  agreeOwn: false,
  agreeRead: false,
  agreeAdult: false,
  agreePrivacy: false,
  website: '',
});

export type OfferField = 'name' | 'email' | 'owner' | 'problem' | 'ticks';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Every error at once, in the order of the form's fields. */
export function offerErrors(f: OfferForm): OfferField[] {
  const out: OfferField[] = [];
  if (!f.name.trim()) out.push('name');
  if (!EMAIL.test(f.email)) out.push('email');
  if (!f.owner) out.push('owner');
  if ([...f.problem.trim()].length < 40) out.push('problem');
  if (!(f.agreeOwn && f.agreeRead && f.agreeAdult && f.agreePrivacy)) out.push('ticks');
  return out;
}

export function offerBody(f: OfferForm, lang: string): Record<string, unknown> {
  return {
    name: f.name.trim(),
    email: f.email.trim(),
    org: f.org.trim(),
    owner: f.owner,
    problem: f.problem.trim(),
    people: f.people.trim(),
    help: f.help.trim(),
    website: f.website,
    agree_own: true,
    agree_read: true,
    agree_adult: true,
    agree_privacy: true,
    lang,
  };
}
