// Small pieces the Office places share.
import type { ReactNode } from 'react';
import type { C } from './useOffice';

/** The place head: the title, the unit's short name and term (or a given sub-line), and the place's actions. */
export function PlaceHead({ c, title, sub, children }: { c: C; title: string; sub?: string; children?: ReactNode }) {
  const line = sub ?? `${c.me.dept.short} · ${c.snapshot?.data.sheet.term.name ?? c.me.term.name}`;
  return (
    <header className="tt-head">
      <div>
        <h1>{title}</h1>
        <p>{line}</p>
      </div>
      {children && <div className="v3-btns">{children}</div>}
    </header>
  );
}

/** A selector for an element whose attribute holds the given value (quoted as a CSS string). */
export const attrSel = (attr: string, value: string): string => `[${attr}=${JSON.stringify(value)}]`;
