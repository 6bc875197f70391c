// HTML from the course server (course text, lesson text, explanations), shown only after DOMPurify has cut it down
// to plain reading elements; links and pictures are then checked against the site's origin.
import DOMPurify from 'dompurify';
import type { MouseEvent } from 'react';

const KEPT = [
  'p', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'strong', 'b', 'em', 'i', 'u', 's', 'small', 'sub', 'sup', 'code',
  'pre', 'blockquote', 'figure', 'figcaption', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'caption', 'br',
  'hr', 'span', 'div', 'section', 'dl', 'dt', 'dd', 'mark', 'abbr', 'cite', 'q', 'a', 'img',
];
const ATTRIBUTES: Record<string, string[]> = { img: ['src', 'alt'], a: ['href'], td: ['colspan', 'rowspan'], th: ['colspan', 'rowspan'] };

function resolve(address: string, site: string): URL | null {
  try {
    return new URL(address, site);
  } catch {
    return null;
  }
}

function siteOrigin(site: string): string {
  return resolve(site, 'https://invalid.invalid')?.origin ?? '';
}

/** A picture is shown from https anywhere, or from http only on the site's own origin. */
export function pictureAddress(src: string, site: string): string | null {
  const u = resolve(src, site);
  if (!u) return null;
  if (u.protocol === 'https:' || (u.protocol === 'http:' && u.origin === siteOrigin(site))) return u.href;
  return null;
}

/** A link keeps its address only for http, https and mail. */
export function linkAddress(href: string, site: string): string | null {
  const u = resolve(href, site);
  return u && (u.protocol === 'http:' || u.protocol === 'https:' || u.protocol === 'mailto:') ? u.href : null;
}

function unwrap(el: Element): void {
  el.replaceWith(...Array.from(el.childNodes));
}

/** The HTML text that is safe to show: DOMPurify first, then the studio's own element and address rules. */
export function cleanHtml(html: string, site: string): string {
  const fragment = DOMPurify.sanitize(html, {
    ALLOWED_TAGS: [...KEPT, 'h1'],
    ALLOWED_ATTR: ['src', 'alt', 'href', 'colspan', 'rowspan'],
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    KEEP_CONTENT: true,
    RETURN_DOM_FRAGMENT: true,
  }) as DocumentFragment | null;
  if (!fragment) return '';
  for (const el of Array.from(fragment.querySelectorAll('*'))) {
    const tag = el.tagName.toLowerCase();
    const allowed = ATTRIBUTES[tag] ?? [];
    for (const attr of Array.from(el.attributes)) if (!allowed.includes(attr.name)) el.removeAttribute(attr.name);
    if (tag === 'h1') {
      const h2 = el.ownerDocument.createElement('h2');
      h2.append(...Array.from(el.childNodes));
      el.replaceWith(h2);
    } else if (tag === 'a') {
      const raw = el.getAttribute('href');
      const href = raw ? linkAddress(raw, site) : null;
      if (href) el.setAttribute('href', href);
      else unwrap(el);
    } else if (tag === 'img') {
      const raw = el.getAttribute('src');
      const src = raw ? pictureAddress(raw, site) : null;
      if (!src) {
        el.remove();
        continue;
      }
      el.setAttribute('src', src);
      el.setAttribute('loading', 'lazy');
    }
  }
  const holder = document.createElement('div');
  holder.append(fragment);
  return holder.innerHTML;
}

/** Text from the server with its HTML character references decoded, to be shown as text. */
export function plainText(text: string): string {
  const doc = new DOMParser().parseFromString(`<!doctype html><body>${text.replace(/</g, '&lt;')}`, 'text/html');
  return doc.body.textContent ?? '';
}

interface SafeHtmlProps {
  html: string;
  /** The course site's address: relative links and pictures resolve against it. */
  site: string;
  /** Opens a link; the caller decides between a studio view and the system browser. */
  onLink: (address: string) => void;
  className?: string;
}

export function SafeHtml({ html, site, onLink, className }: SafeHtmlProps) {
  const onClick = (e: MouseEvent<HTMLDivElement>) => {
    const a = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!a) return;
    e.preventDefault();
    onLink(a.getAttribute('href') ?? '');
  };
  // Cleaned above: only the kept elements and checked addresses remain.
  return <div className={className ?? 'safe-html'} onClick={onClick} dangerouslySetInnerHTML={{ __html: cleanHtml(html, site) }} />;
}
