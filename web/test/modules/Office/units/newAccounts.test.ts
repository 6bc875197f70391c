import { afterEach, describe, expect, it } from 'vitest';
import { domainLine, emptySchoolForm, joinAddress, mayAddSchool, mayReview, readReview, resetSignupReview, schoolBody, signupReview, waitingApplications, type Review } from '../../../../src/modules/Office/units/newAccounts';
import { setBridge } from '../../../../src/platform';
import { makeFakeCore } from '../../../frame/fakeCore';

const review = (over: Partial<Review['may']> = {}, applications: Review['applications'] = []): Review => ({
  may: { applications: false, joining: false, schools: false, addSchool: false, ...over },
  applications,
  groups: [],
  joining: [],
  schools: [],
});

describe('new accounts', () => {
  afterEach(() => resetSignupReview());

  it('sends a domain typed as @School.Example as school.example and leaves out empty unit fields', () => {
    const body = schoolBody({ ...emptySchoolForm(), name: ' School of Example ', short: 'SoE', slug: ' SoE-1 ', domain: ' @School.Example ' });
    expect(body).toEqual({ name: 'School of Example', short: 'SoE', slug: 'soe-1', domain: 'school.example', subdomains: true });
    expect(schoolBody({ ...emptySchoolForm(), slug: 'a', domain: 'b.c', unitName: ' Design ', unitSlug: ' DES ' })).toMatchObject({ unitName: 'Design', unitSlug: 'des' });
  });

  it.each([
    [{ domain: '@', slug: 'x' }, false],
    [{ domain: 'a.b', slug: ' ' }, false],
    [{ domain: 'a.b', slug: 'x' }, true],
  ])('Add is offered for %j: %s', (over, want) => {
    expect(mayAddSchool({ ...emptySchoolForm(), ...over })).toBe(want);
  });

  it('opens the page when any list is allowed and counts waiting applications only for those who answer them', () => {
    expect(mayReview(null)).toBe(false);
    expect(mayReview(review())).toBe(false);
    expect(mayReview(review({ schools: true }))).toBe(true);
    const apps = [{ id: '1', name: 'A', email: 'a@b.c', state: 'waiting' as const }, { id: '2', name: 'B', email: 'b@b.c', state: 'made' as const }];
    expect(waitingApplications(review({ applications: true }, apps))).toBe(1);
    expect(waitingApplications(review({}, apps))).toBe(0);
  });

  it('reads an answer without its rights or lists as granting nothing, and one that is not a record as none', () => {
    expect(readReview({})).toEqual(review());
    expect(readReview({ may: { applications: true }, applications: [{ id: 'a', state: 'waiting' }, 3] })).toEqual(
      review({ applications: true }, [{ id: 'a', state: 'waiting' } as Review['applications'][number]]),
    );
    for (const raw of [null, 'no', [1]]) expect(readReview(raw)).toBeNull();
    expect(waitingApplications(readReview({ applications: [{ state: 'waiting' }] }))).toBe(0);
  });

  it('asks the review once per page life; a failure means no access', async () => {
    let calls = 0;
    const core = makeFakeCore((cmd) => {
      if (cmd !== 'gateway') return null;
      calls++;
      throw { kind: 'http', status: 403, code: 'forbidden', message: 'no' };
    });
    setBridge(core.bridge);
    expect(await signupReview()).toBeNull();
    expect(await signupReview()).toBeNull();
    expect(calls).toBe(1);
  });

  it('reads domains and the application address', () => {
    expect(domainLine({ domain: 'varo.edu', subdomains: true })).toEqual({ key: 'su.s.withSub', d: 'varo.edu' });
    expect(joinAddress('https://lessons.varo.edu/')).toBe('https://lessons.varo.edu/kelm-api/join');
  });
});
