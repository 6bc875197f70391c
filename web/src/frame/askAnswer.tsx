// An assistant's answer drawn as page text: its light markup read into paragraphs, headings, lists, bold, code,
// italics and links. No HTML in it is ever interpreted; only http(s) links to the course site can be opened.
import { Fragment, type ReactNode } from 'react';
import { ErrorLine } from './kit3';

export type Inline =
  | { t: 'text'; text: string }
  | { t: 'bold' | 'italic'; parts: Inline[] }
  | { t: 'code'; text: string }
  | { t: 'link'; label: string; url: string };

export type Block = { t: 'p'; parts: Inline[] } | { t: 'h'; parts: Inline[] } | { t: 'ul' | 'ol'; items: Inline[][] };

const BULLET = /^[-*•]\s+(.*)$/u;
const NUMBERED = /^\d+[.)]\s+(.*)$/u;
const HEADING = /^#{1,6}\s+(.*)$/u;
const INLINE = /\[([^\]\n]+)\]\((https?:\/\/[^\s)]+)\)|\*\*([^*\n]+?)\*\*|`([^`\n]+)`|\*(?!\s)([^*\n]+?)\*/gu;

export function inlineParts(text: string): Inline[] {
  const out: Inline[] = [];
  let last = 0;
  for (const m of text.matchAll(INLINE)) {
    if (m.index > last) out.push({ t: 'text', text: text.slice(last, m.index) });
    if (m[1] !== undefined) out.push({ t: 'link', label: m[1], url: m[2]! });
    else if (m[3] !== undefined) out.push({ t: 'bold', parts: inlineParts(m[3]) });
    else if (m[4] !== undefined) out.push({ t: 'code', text: m[4] });
    else out.push({ t: 'italic', parts: inlineParts(m[5]!) });
    last = m.index + m[0].length;
  }
  if (last < text.length) out.push({ t: 'text', text: text.slice(last) });
  return out;
}

export function answerBlocks(answer: string): Block[] {
  const blocks: Block[] = [];
  let para: string[] | null = null;
  let list: { t: 'ul' | 'ol'; items: Inline[][] } | null = null;
  const endPara = () => {
    if (para) blocks.push({ t: 'p', parts: inlineParts(para.join(' ')) });
    para = null;
  };
  for (const raw of answer.replace(/\r/g, '').split('\n')) {
    const line = raw.trim();
    if (!line) {
      endPara();
      list = null;
      continue;
    }
    const bullet = BULLET.exec(line);
    const numbered = bullet ? null : NUMBERED.exec(line);
    if (bullet || numbered) {
      endPara();
      const kind = bullet ? 'ul' : 'ol';
      if (!list || list.t !== kind) {
        list = { t: kind, items: [] };
        blocks.push(list);
      }
      list.items.push(inlineParts((bullet ?? numbered)![1]!));
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      endPara();
      list = null;
      blocks.push({ t: 'h', parts: inlineParts(heading[1]!) });
      continue;
    }
    list = null;
    (para ??= []).push(line);
  }
  endPara();
  return blocks;
}

function originOf(address: string): string | null {
  try {
    const u = new URL(address);
    return u.protocol === 'http:' || u.protocol === 'https:' ? u.origin : null;
  } catch {
    return null;
  }
}

function Parts({ parts, site, open }: { parts: Inline[]; site: string; open: (url: string) => void }) {
  return (
    <>
      {parts.map((p, i) => {
        switch (p.t) {
          case 'text':
            return <Fragment key={i}>{p.text}</Fragment>;
          case 'bold':
            return (
              <strong key={i}>
                <Parts parts={p.parts} site={site} open={open} />
              </strong>
            );
          case 'italic':
            return (
              <em key={i}>
                <Parts parts={p.parts} site={site} open={open} />
              </em>
            );
          case 'code':
            return <code key={i}>{p.text}</code>;
          case 'link': {
            const origin = originOf(p.url);
            if (origin && origin === originOf(site))
              return (
                <button key={i} type="button" className="link" onClick={() => open(p.url)}>
                  {p.label}
                </button>
              );
            return <Fragment key={i}>{`${p.label} (${p.url})`}</Fragment>;
          }
        }
      })}
    </>
  );
}

/** The answer as page text; `site` is the course site's origin, `open` opens an address of it in the app. */
export function AnswerText({ text, site, open }: { text: string; site: string; open: (url: string) => void }): ReactNode {
  return (
    <div className="ask-answer-text">
      {answerBlocks(text).map((b, i) => {
        if (b.t === 'p')
          return (
            <p key={i}>
              <Parts parts={b.parts} site={site} open={open} />
            </p>
          );
        if (b.t === 'h')
          return (
            <p key={i} className="ask-h" role="heading" aria-level={4}>
              <strong>
                <Parts parts={b.parts} site={site} open={open} />
              </strong>
            </p>
          );
        const List = b.t;
        return (
          <List key={i}>
            {b.items.map((item, j) => (
              <li key={j}>
                <Parts parts={item} site={site} open={open} />
              </li>
            ))}
          </List>
        );
      })}
    </div>
  );
}

/** The lecture passages an answer drew on: a source with an http(s) address opens the lecture there. */
export function SourceList({ sources, label, open }: { sources: readonly { title: string; url?: string }[]; label: string; open: (url: string) => void }) {
  if (sources.length === 0) return null;
  return (
    <ul className="ask-sources" aria-label={label}>
      {sources.map((s, i) => (
        <li key={i}>
          {s.url && originOf(s.url) ? (
            <button type="button" className="link" onClick={() => open(s.url!)}>
              {s.title}
            </button>
          ) : (
            <span>{s.title}</span>
          )}
        </li>
      ))}
    </ul>
  );
}

/** An answer as it stands: its text, the passages it drew on and, when it failed, its error. */
export function AnswerBody({ answer, site, open, sourcesLabel }: { answer: { text: string; sources: readonly { title: string; url?: string }[]; error: string | null }; site: string; open: (url: string) => void; sourcesLabel: string }) {
  return (
    <>
      <AnswerText text={answer.text} site={site} open={open} />
      <SourceList sources={answer.sources} label={sourcesLabel} open={open} />
      {answer.error && <ErrorLine>{answer.error}</ErrorLine>}
    </>
  );
}
