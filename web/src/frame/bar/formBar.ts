// Longer texts a form needs (the few words for the AI, the line for an invited person, a reason, a hand-in's note)
// may be written in the studio bar: while the form is shown the bar offers it as a destination, and what is sent there
// is kept in the form's field, trimmed to the field's limit, to be sent with the form's own button. A reason that a
// person will read is addressed to that person by name.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { translate } from '../../i18n/lang';
import type { BarDestination } from './destinations';
import type { Receipt, ScreenContext } from './model';
import { useBarContext } from './pageContext';
import { studioBar } from './shellBar';

/** Who reads the words: nobody but the writer, or a person named in the bar. */
export interface FormReader {
  name: string;
  sub: string;
}

export function formDestination(id: string, label: string, reader?: FormReader): BarDestination {
  if (reader) return { id, audience: 'person', label, name: reader.name, sub: reader.sub, needs: [] };
  return { id, audience: 'self', label, sub: 'wire.bar.formSub', private: true, needs: [] };
}

const cut = (words: string, limit?: number) => {
  const text = words.trim();
  return limit === undefined ? text : [...text].slice(0, limit).join('');
};

/** The context whose words `keep` takes at once, answering the receipt (and its undo); cut to `limit` characters. */
export function keepContext(id: string, label: string, keep: (words: string) => Promise<Receipt>, limit?: number, reader?: FormReader): ScreenContext {
  return {
    to: [formDestination(id, label, reader), 'me', 'ask'],
    toDefault: id,
    toExplicit: true,
    send: { [id]: (words) => keep(cut(words, limit)) },
  };
}

/** The context that hands the bar's words to the form; the words are cut to `limit` characters when one is given. */
export function formContext(id: string, label: string, take: (words: string) => void, limit?: number, reader?: FormReader): ScreenContext {
  return keepContext(id, label, formKeep(label, take), limit, reader);
}

/** Puts the words in the form's field; the receipt names the field. */
function formKeep(label: string, take: (words: string) => void): (words: string) => Promise<Receipt> {
  return async (words) => {
    take(words);
    return { t: translate('wire.bar.kept', { what: translate(label) }) };
  };
}

/** Offers the form's field to the studio bar while the form is shown; answers a function that opens the bar on it. */
export function useFormBar(id: string, label: string, take: (words: string) => void, limit?: number, reader?: FormReader): () => void {
  const latest = useRef(take);
  latest.current = take;
  const keep = useMemo(() => formKeep(label, (w) => latest.current(w)), [label]);
  return useBarKeep(id, label, keep, limit, reader);
}

/** Offers the bar a destination whose words are kept at once while the screen is shown; answers the bar's opener. */
export function useBarKeep(id: string, label: string, keep: (words: string) => Promise<Receipt>, limit?: number, reader?: FormReader): () => void {
  const latest = useRef(keep);
  latest.current = keep;
  const name = reader?.name;
  const sub = reader?.sub;
  const ctx = useMemo(
    () => keepContext(id, label, (w) => latest.current(w), limit, name !== undefined && sub !== undefined ? { name, sub } : undefined),
    [id, label, limit, name, sub],
  );
  useBarContext(ctx);
  return useCallback(() => studioBar.ops.write({ to: id }), [id]);
}

let lifts = 0;

/** A dialog that takes words from the bar keeps the bar above its backdrop while it is open. */
export function useBarOverDialogs(): void {
  useEffect(() => {
    lifts += 1;
    document.body.classList.add('sbar-over-dialogs');
    return () => {
      lifts -= 1;
      if (lifts === 0) document.body.classList.remove('sbar-over-dialogs');
    };
  }, []);
}
