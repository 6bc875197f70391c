// Asking about a caught moment in steps: a hint first, then an explanation, then one's own question, with the
// parts of the moment the person leaves on.
import { useEffect, useState } from 'react';
import { askConsentGate, askCourse, askErrorWords, courseAssistants, type Assistant, type ConsentCardWords } from '../../frame/ask';
import { AnswerText, SourceList } from '../../frame/askAnswer';
import { AskConsentCard } from '../../frame/askParts/ConsentCard';
import { momentAskBody, sendableParts, type AskMode, type MomentPart, type ReadMoment } from '../../frame/moments';
import { screenQuestion } from '../../frame/safeguards';
import { CareNotice } from '../../frame/askParts/CareNotice';
import { record_help_fact } from '../../frame/aihelp';
import { currentLanguage, translate } from '../../i18n/lang';
import { applyEvent, emptyAnswer, type AnswerTurn } from './conversation';

export interface MomentAskProps {
  moment: ReadMoment;
  picture: string | null;
  site: string;
  onOpenSource: (address: string) => void;
  /** A question typed elsewhere (the studio bar) to ask at once as one's own. */
  question?: string;
}

const RUNGS: AskMode[] = ['hint', 'explain', 'own'];

export function MomentAsk({ moment, picture, site, onOpenSource, question }: MomentAskProps) {
  const slug = moment.course;
  const [assistant, setAssistant] = useState<Assistant | null | undefined>(undefined);
  const [parts, setParts] = useState<MomentPart[]>(() => sendableParts(moment, !!picture));
  const [reached, setReached] = useState(question ? 2 : 0);
  const [own, setOwn] = useState(question ?? '');
  const [answer, setAnswer] = useState<AnswerTurn | null>(null);
  const [consent, setConsent] = useState<(ConsentCardWords & { mode: AskMode }) | null>(null);
  const [care, setCare] = useState<'acute' | 'distress' | null>(null);
  const [error, setError] = useState('');

  useEffect(() => {
    let gone = false;
    courseAssistants(slug).then(
      (a) => !gone && setAssistant(a.assistants[0] ?? null),
      (e) => !gone && setError(askErrorWords(e)),
    );
    return () => {
      gone = true;
    };
  }, [slug]);

  const go = async (mode: AskMode, gate = true) => {
    if (!assistant || answer?.streaming) return;
    if (mode === 'own') {
      const screen = screenQuestion(own);
      if (screen === 'empty') return;
      if (screen !== 'ask') {
        setOwn('');
        setCare(screen);
        return;
      }
    }
    if (gate) {
      const card = await askConsentGate();
      if (card) return setConsent({ ...card, mode });
    }
    setCare(null);
    setAnswer(emptyAnswer());
    let wrote = false;
    try {
      await askCourse(slug, momentAskBody(assistant, moment, parts, mode, own, picture, currentLanguage()), (e) => {
        if (e.type === 'delta' && e.text) wrote = true;
        setAnswer((t) => (t ? applyEvent(t, e) : t));
      });
    } catch (e) {
      setAnswer((t) => (t ? { ...t, error: askErrorWords(e) } : t));
    }
    setAnswer((t) => (t ? { ...t, streaming: false } : t));
    setReached((r) => Math.max(r, RUNGS.indexOf(mode) + 1));
    if (wrote) record_help_fact('U', 'ask', slug, { rung: mode === 'hint' ? 'hint' : mode === 'explain' ? 'explain' : 'try' });
  };

  const all = sendableParts(moment, !!picture);
  return (
    <section className="ask-moment" aria-label={translate('dock.ladder')}>
      <h3>{translate('dock.ladder')}</h3>
      {error && <p role="alert">{error}</p>}
      {assistant === null && <p>{translate('dock.noAssistant')}</p>}
      <fieldset>
        <legend>{translate('mq.send')}</legend>
        {all.map((p) => (
          <label key={p}>
            <input type="checkbox" checked={parts.includes(p)} onChange={(e) => setParts((now) => (e.target.checked ? [...now, p] : now.filter((x) => x !== p)))} />
            {translate(`mq.part.${p}`)}
          </label>
        ))}
      </fieldset>
      <div className="v3-btns">
        <button type="button" className="pane-btn" disabled={!assistant || !!answer?.streaming} onClick={() => void go('hint')}>
          {translate('mq.hint')}
        </button>
        <button type="button" className="pane-btn" disabled={!assistant || !!answer?.streaming || reached < 1} onClick={() => void go('explain')}>
          {translate('mq.explain')}
        </button>
      </div>
      {reached >= 2 && (
        <div className="v3-btns">
          <input aria-label={translate('mq.own')} value={own} onChange={(e) => setOwn(e.target.value)} />
          <button type="button" className="pane-btn" disabled={!assistant || !!answer?.streaming || !own.trim()} onClick={() => void go('own')}>
            {translate('mq.ask')}
          </button>
        </div>
      )}
      {care && <CareNotice care={care} />}
      {consent && (
        <AskConsentCard
          words={consent.words}
          page={consent.page}
          openPage={onOpenSource}
          onAnswer={(yes) => {
            const mode = consent.mode;
            if (!yes) return;
            setConsent(null);
            void go(mode, false);
          }}
        />
      )}
      {answer && (
        <div className="ask-a" aria-busy={answer.streaming}>
          <span className="v3-chip is-ai">{translate('ask.ai')}</span>
          <AnswerText text={answer.text} site={site} open={onOpenSource} />
          <SourceList sources={answer.sources} label={translate('ask.sources')} open={onOpenSource} />
          {answer.error && <p role="alert">{answer.error}</p>}
        </div>
      )}
    </section>
  );
}
