// Words of a look (the question, a reply's note) are written in the studio bar: while the dialog is open the bar
// offers it as the one person-kind recipient, about the look; what is sent there is kept on the page with an undo.
import { useEffect, useMemo, useRef } from 'react';
import { translate } from '../../i18n/lang';
import { studioBar, useBarContext, useBarOverDialogs, type Receipt, type ScreenContext } from '../../frame/bar';

export const WORDS_LIMIT = 4000;

export function useLookWords(id: string, label: string, course: string, words: string, setWords: (w: string) => void): () => void {
  useBarOverDialogs();
  const latest = useRef({ words, setWords });
  latest.current = { words, setWords };
  const ctx = useMemo<ScreenContext>(() => {
    const keep = async (w: string): Promise<Receipt> => {
      const was = latest.current.words;
      latest.current.setWords([...w.trim()].slice(0, WORDS_LIMIT).join(''));
      return { t: translate('wire.bar.kept', { what: translate(label) }), undo: async () => (latest.current.setWords(was), translate('bf.undone')) };
    };
    return {
      to: [{ id, audience: 'person', label, name: translate(label), sub: 'look.askTitle', needs: [] }, 'me', 'ask'],
      toDefault: id,
      toExplicit: true,
      send: { [id]: keep },
      about: { label: translate('look.askTitle'), kind: 'live', slug: course },
      course,
    };
  }, [id, label, course]);
  useBarContext(ctx);
  // The bar starts empty for the new words.
  useEffect(() => {
    studioBar.patch({ text: '' });
  }, []);
  return () => studioBar.ops.write({ to: id, text: latest.current.words });
}

/** The kept words and the button that writes them, or writes them again, in the bar. */
export function LookWords({ id, label, course, words, setWords, disabled }: { id: string; label: string; course: string; words: string; setWords: (w: string) => void; disabled?: boolean }) {
  const write = useLookWords(id, label, course, words, setWords);
  return (
    <div className="lk-words" data-look-words={id}>
      <span>{translate(label)}</span>
      {words ? <q>{words}</q> : <span className="set-note">{translate('bf.barNone')}</span>}
      <button type="button" className="page-link" disabled={disabled} onClick={write}>
        {translate(words ? 'clean9.changeIt' : 'clean9.writeIt')}
      </button>
    </div>
  );
}
