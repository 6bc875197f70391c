import { describe, expect, it } from 'vitest';
import { appPathPage, outsideAddress, pageAppPath, safeReturnPath, siteRoute, studioViewOf } from '../../src/frame/siteAddress';

const SITE = 'https://lessons.kelmtest.ac.in';
const HEX48 = 'a'.repeat(48);

describe('site routes', () => {
  it.each([
    ['/course/intro-design/', { kind: 'page', page: { id: 'shop', slug: 'intro-design' } }],
    ['/lesson/week-1-lines', { kind: 'page', page: { id: 'lesson', slug: 'week-1-lines' } }],
    ['/catalog/', { kind: 'page', page: { id: 'catalog' } }],
    [`/invite/${HEX48}/`, { kind: 'page', page: { id: 'invite', token: HEX48 } }],
    [`/invite/${'a'.repeat(47)}/`, null],
    [`/invite/${'A'.repeat(48)}/`, null],
    ['/proof/witness/w0123456789', { kind: 'page', page: { id: 'witness', wid: 'w0123456789' } }],
    ['/brief-offer/', { kind: 'page', page: { id: 'offer' } }],
    ['/reports/?mine=1', { kind: 'page', page: { id: 'reports' } }],
    ['/report/?what=pin&id=sam/intro-design/p1', { kind: 'page', page: { id: 'report', what: 'pin', ref: 'sam/intro-design/p1' } }],
    ['/report/', { kind: 'page', page: { id: 'reports', mine: true } }],
    ['/report-a-bug/?from=website&v=1.2<x>&where=Home%20<b>', { kind: 'page', page: { id: 'bug', from: 'website', v: '1.2x', where: 'Home b' } }],
    ['/beta', { kind: 'home' }],
    ['/dashboard/a/b', { kind: 'home' }],
    ['/you/consents', { kind: 'you', page: 'consents' }],
    ['/you/my-data.json', { kind: 'you', page: 'mydata' }],
    ['/inbox/lab/12', { kind: 'wire' }],
    ['/inbox/intro-design/0', { kind: 'wire', slug: 'intro-design' }],
    ['/inbox/intro-design/999999999999', { kind: 'wire', slug: 'intro-design', thing: 999999999999 }],
    ['/inbox/intro-design/1000000000000', { kind: 'wire', slug: 'intro-design' }],
    ['/library/sketch.pad', { kind: 'library', item: 'sketch.pad' }],
    ['/?kelm-verify=ABC', null],
    ['/?kelm-verify=abc0', { kind: 'page', page: { id: 'verify', cert: 'abc0' } }],
    ['/?kelm-portfolio=Ab12', { kind: 'page', page: { id: 'folio', token: 'Ab12' } }],
    ['/app/shop/intro-design', { kind: 'page', page: { id: 'shop', slug: 'intro-design' } }],
    ['/app/inbox/intro-design/4', { kind: 'wire', slug: 'intro-design', thing: 4 }],
    ['/%E0%A4%/x', null],
    ['https://elsewhere.kelmtest.ac.in/course/intro-design/', null],
    ['/nowhere', null],
  ])('%s', (address, route) => {
    expect(siteRoute(address, SITE)).toEqual(route);
  });

  it('reads /app/ pages and writes them back', () => {
    const q = new URLSearchParams();
    expect(appPathPage(['shop', 'intro-design'], q)).toEqual({ id: 'shop', slug: 'intro-design' });
    expect(pageAppPath({ id: 'shop', slug: 'intro-design' })).toBe('/app/course/intro-design/');
    expect(appPathPage(['invite', 'x_Y-1'.repeat(16)], q)).toEqual({ id: 'invite', token: 'x_Y-1'.repeat(16) });
    expect(appPathPage(['invite', 'x'.repeat(81)], q)).toBeNull();
    expect(appPathPage(['catalog', 'extra'], q)).toBeNull();
    expect(pageAppPath({ id: 'reports', mine: true })).toBe('/app/reports/?mine=1');
    expect(pageAppPath({ id: 'bug', from: 'app', where: 'x' })).toBe('/app/report-a-bug/');
  });
});

describe('outside addresses and return paths', () => {
  it('drops the studio keys and marks certificate and portfolio links', () => {
    expect(outsideAddress('/?kelm-portfolio=Ab12&studio=1', SITE)).toBe(`${SITE}/?kelm-portfolio=Ab12&wp=1`);
    expect(outsideAddress('/lesson/a?stage=1&kelmlang=hi&kelm-float=1&t=5', SITE)).toBe(`${SITE}/lesson/a?t=5`);
    expect(outsideAddress('http://[bad', SITE)).toBe(SITE);
  });

  it.each([
    ['', null],
    ['/lti13/link?a=1&b=2', '/lti13/link?a=1&b=2'],
    ['/app/lesson/x/#frag', '/app/lesson/x/'],
    ['/app/../etc', null],
    ['/app/%2e%2e/x', null],
    ['https://elsewhere.kelmtest.ac.in/app/catalog/', null],
    ['https://u:p@lessons.kelmtest.ac.in/app/catalog/', null],
    ['/course/x/', null],
  ])('return path %s', (address, path) => {
    expect(safeReturnPath(address, SITE)).toBe(path);
  });
});

describe('the studio view of an address', () => {
  it.each([
    [`${SITE}/course/intro-design/`, { kind: 'page', page: { id: 'shop', slug: 'intro-design' } }],
    ['/app/bugs/', { kind: 'page', page: { id: 'bugs' } }],
    [`${SITE}/inbox/form-101/7`, { kind: 'wire', slug: 'form-101', thing: 7 }],
    [`${SITE}/you/consents`, { kind: 'you', page: 'consents' }],
    [`${SITE}/library/sketch-kit`, { kind: 'library', item: 'sketch-kit' }],
    [`${SITE}/dashboard/`, { kind: 'home' }],
    [`${SITE}/some/other/page`, null],
    ['https://elsewhere.example/course/intro-design/', null],
  ])('%s', (address, view) => {
    expect(studioViewOf(address, SITE)).toEqual(view);
  });

  it('has none while there is no lessons service', () => {
    expect(studioViewOf(`${SITE}/course/intro-design/`, '')).toBeNull();
  });
});
