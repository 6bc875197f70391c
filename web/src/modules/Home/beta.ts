// The beta missions of a beta tester, read from GET /v1/beta. The reader takes what it recognises and skips the rest,
// so a server that words its answer a little differently still shows the missions it can.
import { useEffect, useState } from 'react';
import { api } from '../../frame/apiCore';

export interface Mission {
  id: string;
  title: string;
  about: string;
  url: string;
  done: boolean;
}

export interface BetaMissions {
  round: number | null;
  missions: Mission[];
}

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const text = (...vs: unknown[]): string => {
  for (const v of vs) if (typeof v === 'string' && v.trim()) return v.trim();
  return '';
};

function mission(v: unknown, i: number): Mission | null {
  const r = rec(v);
  if (!r) return null;
  const title = text(r.title, r.name);
  if (!title) return null;
  const state = text(r.state, r.status).toLowerCase();
  return {
    id: text(r.id, r.key) || (typeof r.id === 'number' ? String(r.id) : '') || String(i),
    title,
    about: text(r.about, r.text, r.description, r.body),
    url: text(r.url, r.href, r.link),
    done: r.done === true || state === 'done' || state === 'finished',
  };
}

/** The missions to show, or null for a person who is not a beta tester (or an answer without missions). */
export function readBeta(answer: unknown): BetaMissions | null {
  const r = rec(answer);
  if (r && (r.tester === false || r.beta === false)) return null;
  const list = Array.isArray(answer) ? answer : (r?.missions ?? r?.items);
  const missions = (Array.isArray(list) ? list : []).map(mission).filter((m): m is Mission => m !== null);
  if (!missions.length) return null;
  const round = typeof r?.round === 'number' && Number.isInteger(r.round) && r.round > 0 ? r.round : null;
  return { round, missions };
}

export const FOLDED_KEY = 'kelm-beta-folded';

export function readFolded(): boolean {
  try {
    return localStorage.getItem(FOLDED_KEY) === '1';
  } catch {
    return false;
  }
}

export function storeFolded(folded: boolean): void {
  try {
    if (folded) localStorage.setItem(FOLDED_KEY, '1');
    else localStorage.removeItem(FOLDED_KEY);
  } catch {
    // storage that cannot be written is ignored
  }
}

/** The missions while Home is shown; a failed read (not a tester, offline) shows none. */
export function useBetaMissions(): BetaMissions | null {
  const [beta, setBeta] = useState<BetaMissions | null>(null);
  useEffect(() => {
    let live = true;
    api('/v1/beta').then(
      (a) => live && setBeta(readBeta(a)),
      () => live && setBeta(null),
    );
    return () => {
      live = false;
    };
  }, []);
  return beta;
}
