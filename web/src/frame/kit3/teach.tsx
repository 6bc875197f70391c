// Teaching and layout parts: what is on now, a class, the work strip, panes, the index and the make bar.
import { Children, useId, type ReactNode } from 'react';
import { translate } from '../../i18n/lang';
import { OpenCard } from './cards';

function hasContent(children: ReactNode): boolean {
  return Children.toArray(children).length > 0;
}

function Strip({ className, label, children }: { className: string; label: string; children?: ReactNode }) {
  if (!hasContent(children)) return null;
  return (
    <section className={className} aria-label={label}>
      {children}
    </section>
  );
}

/** What is happening now; nothing is drawn when nothing is. */
export function NowStrip({ children }: { children?: ReactNode }) {
  return <Strip className="v3-now" label={translate('teach4.now')}>{children}</Strip>;
}

/** The person's work in a strip; nothing is drawn without any. */
export function WorkStrip({ children }: { children?: ReactNode }) {
  return <Strip className="v3-work" label={translate('bp.w.label')}>{children}</Strip>;
}

// Made when first needed: building a segmenter loads the text-breaking rules, which the page's start can do without.
let graphemes: Intl.Segmenter | null | undefined;

function firstLetter(word: string): string {
  if (graphemes === undefined) graphemes = typeof Intl.Segmenter === 'function' ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;
  const first = graphemes ? graphemes.segment(word)[Symbol.iterator]().next().value?.segment : Array.from(word)[0];
  return first ?? '';
}

/** The initials of a name's first two words in capitals (whole letters, so that Indian scripts keep their signs). */
export function initials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map(firstLetter)
    .join('')
    .toLocaleUpperCase();
}

/** A class: its name, a line about it, and its people as initials, the ones past `faces` counted. */
export function ClassCard({ name, line, people, faces = 4, onOpen }: { name: string; line?: string; people: readonly string[]; faces?: number; onOpen?: () => void }) {
  const named = people.filter((p) => p.trim());
  const more = named.length - Math.min(named.length, faces);
  return (
    <OpenCard className="v3-class" onOpen={onOpen}>
      <span className="v3-class-n">{name}</span>
      {line && <span className="v3-class-l">{line}</span>}
      {named.length > 0 && (
        <span className="v3-avs">
          {named.slice(0, faces).map((p, i) => (
            <span key={i} className="v3-av" role="img" aria-label={p} title={p}>
              {initials(p)}
            </span>
          ))}
          {more > 0 && <span className="v3-av-more">{translate('teach4.andMore', { n: more })}</span>}
        </span>
      )}
    </OpenCard>
  );
}

function Titled({ tag: Tag, className, title, children }: { tag: 'section' | 'aside'; className: string; title: string; children: ReactNode }) {
  const head = useId();
  return (
    <Tag className={className} aria-labelledby={head}>
      <h2 className={`${className}-t`} id={head}>
        {title}
      </h2>
      {children}
    </Tag>
  );
}

export function TeachPane({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Titled tag="section" className="v3-tpane" title={title}>
      {children}
    </Titled>
  );
}

export function SidePanel({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Titled tag="aside" className="v3-sidep" title={title}>
      {children}
    </Titled>
  );
}

export interface IndexEntry {
  id: string;
  label: string;
}

/** A page's index: one entry per part of it, the one in view marked. */
export function IndexNav({ label, entries, current, onGo }: { label: string; entries: IndexEntry[]; current?: string; onGo: (id: string) => void }) {
  if (!entries.length) return null;
  return (
    <nav className="v3-index" aria-label={label}>
      <ul>
        {entries.map((e) => (
          <li key={e.id}>
            <button type="button" aria-current={e.id === current ? 'location' : undefined} onClick={() => onGo(e.id)}>
              {e.label}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}

/** The row of making actions (new, add, export) under a piece of work. */
export function MakeBar({ label, children }: { label: string; children: ReactNode }) {
  if (!hasContent(children)) return null;
  return (
    <div className="v3-mkbar" role="group" aria-label={label}>
      {children}
    </div>
  );
}
