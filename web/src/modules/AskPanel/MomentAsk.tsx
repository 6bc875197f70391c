// Asking about a caught moment in steps: a hint first, then an explanation, then one's own question, with the
// parts of the moment the person leaves on.
import { useState } from 'react';
import { askConsentGate, askCourse, askErrorWords, type ConsentCardWords } from '../../frame/ask';
import { AnswerBody } from '../../frame/askAnswer';
import { AskConsentCard } from '../../frame/askParts/ConsentCard';
import { momentAskBody, sendableParts, type AskMode, type MomentPart, type ReadMoment } from '../../frame/moments';
import { screenQuestion } from '../../frame/safeguards';
import { CareNotice } from '../../frame/askParts/CareNotice';
import { currentLanguage, translate } from '../../i18n/lang';
import { ListedLine, useAssistants } from './assistants';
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
  const listed = useAssistants(slug);
  const assistant = listed.state === 'ready' ? (listed.assistants[0] ?? null) : null;
  const [parts, setParts] = useState<MomentPart[]>(() => sendableParts(moment, !!picture));
  const [reached, setReached] = useState(question ? 2 : 0);
  const [own, setOwn] = useState(question ?? '');
  const [answer, setAnswer] = useState<AnswerTurn | null>(null);
  const [consent, setConsent] = useState<(ConsentCardWords & { mode: AskMode }) | null>(null);
  const [care, setCare] = useState<'acute' | 'distress' | null>(null);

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
    try {
      await askCourse(slug, momentAskBody(assistant, moment, parts, mode, own, picture, currentLanguage()), (e) => {
        setAnswer((t) => (t ? applyEvent(t, e) : t));
      });
    } catch (e) {
      setAnswer((t) => (t ? { ...t, error: askErrorWords(e) } : t));
    }
    setAnswer((t) => (t ? { ...t, streaming: false } : t));
    setReached((r) => Math.max(r, RUNGS.indexOf(mode) + 1));
  };

  const all = sendableParts(moment, !!picture);
  return (
    <section className="ask-moment" aria-label={translate('dock.ladder')}>
      <h3>{translate('dock.ladder')}</h3>
      <ListedLine listed={listed} none={!assistant} />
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
      <AskConsentCard
        card={consent}
        openPage={onOpenSource}
        onYes={() => {
          setConsent(null);
          if (consent) void go(consent.mode, false);
        }}
      />
      {answer && (
        <div className="ask-a" aria-busy={answer.streaming}>
          <span className="v3-chip is-ai">{translate('ask.ai')}</span>
          <AnswerBody answer={answer} site={site} open={onOpenSource} sourcesLabel={translate('ask.sources')} />
        </div>
      )}
    </section>
  );
}
