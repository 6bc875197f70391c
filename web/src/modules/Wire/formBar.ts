// Longer texts a wire form needs (the few words for the AI, the line for an invited person, a reason, a hand-in's
// note) may be written in the studio bar: while the form is shown the bar offers it as a destination, and what is
// sent there is kept in the form's field, trimmed to the field's limit, to be sent with the form's own button.
import { useMemo, useRef } from 'react';
import { translate } from '../../i18n/lang';
import { studioBar, useBarContext, type BarDestination, type Receipt, type ScreenContext } from '../StudioBar';

export function formDestination(id: string, label: string): BarDestination {
  return { id, audience: 'self', label, sub: 'wire.bar.formSub', private: true, needs: [] };
}

/** The context that hands the bar's words to the form; the words are cut to `limit` characters when one is given. */
export function formContext(id: string, label: string, take: (words: string) => void, limit?: number): ScreenContext {
  return {
    to: [formDestination(id, label), 'me', 'ask'],
    toDefault: id,
    toExplicit: true,
    send: {
      [id]: async (words): Promise<Receipt> => {
        const text = words.trim();
        take(limit === undefined ? text : [...text].slice(0, limit).join(''));
        return { t: translate('wire.bar.kept', { what: translate(label) }) };
      },
    },
  };
}

/** Offers the form's field to the studio bar while the form is shown; answers a function that opens the bar on it. */
export function useFormBar(id: string, label: string, take: (words: string) => void, limit?: number): () => void {
  const latest = useRef(take);
  latest.current = take;
  const ctx = useMemo(() => formContext(id, label, (w) => latest.current(w), limit), [id, label, limit]);
  useBarContext(ctx);
  return () => studioBar.ops.write({ to: id });
}
