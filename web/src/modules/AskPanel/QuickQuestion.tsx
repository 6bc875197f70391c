// Quick question: a small side panel that asks the course's first assistant in its own lane; nothing of the
// conversation is kept, and closing the panel clears it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { askConsentGate, askCourse, askErrorWords, shortName, stopAsk, type ConsentCardWords } from '../../frame/ask';
import { AnswerBody } from '../../frame/askAnswer';
import { AskConsentCard } from '../../frame/askParts/ConsentCard';
import { CareNotice } from '../../frame/askParts/CareNotice';
import { screenQuestion } from '../../frame/safeguards';
import { record_help_fact } from '../../frame/aihelp';
import { currentLanguage, translate } from '../../i18n/lang';
import { ListedLine, useAssistants } from './assistants';
import { applyEvent, emptyAnswer, quickContent, quickHistory, QUICK_MAX, type AnswerTurn, type Turn } from './conversation';

export const ASIDE = 'aside';

/** The "kelm-aside" toggle, only while signed in; signing out closes the panel. */
export function useAsideToggle(signedIn: boolean): [boolean, (open: boolean) => void] {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!signedIn) {
      setOpen(false);
      return;
    }
    const toggle = () => setOpen((o) => !o);
    window.addEventListener('kelm-aside', toggle);
    return () => window.removeEventListener('kelm-aside', toggle);
  }, [signedIn]);
  return [open, setOpen];
}

export interface QuickQuestionProps {
  slug: string | null;
  courseTitle?: string;
  site: string;
  onOpenSource: (address: string) => void;
  onClose: () => void;
}


export function QuickQuestion({ slug, courseTitle, site, onOpenSource, onClose }: QuickQuestionProps) {
  const listed = useAssistants(slug);
  const [turns, setTurns] = useState<Turn[]>([]);
  const [text, setText] = useState('');
  const [care, setCare] = useState<'acute' | 'distress' | null>(null);
  const [consent, setConsent] = useState<(ConsentCardWords & { question: string }) | null>(null);
  const [status, setStatus] = useState('');
  const field = useRef<HTMLTextAreaElement>(null);
  const turnsRef = useRef(turns);
  turnsRef.current = turns;
  const agreed = useRef(false);
  const streaming = turns.some((t) => t.role === 'assistant' && t.streaming);
  const busyRef = useRef(false);
  busyRef.current = streaming;

  // Leaving stops the lane; the conversation goes with the panel.
  useEffect(() => () => void stopAsk(ASIDE), []);

  const assistant = listed.state === 'ready' ? (listed.assistants[0] ?? null) : null;

  const go = useCallback(
    async (question: string) => {
      if (!slug || !assistant) return;
      const content = quickContent(question, currentLanguage());
      const history = quickHistory(turnsRef.current);
      setTurns((t) => [...t, { role: 'user', text: question.trim().slice(0, QUICK_MAX) }, emptyAnswer()]);
      setText('');
      setStatus('');
      const change = (fn: (t: AnswerTurn) => AnswerTurn) =>
        setTurns((t) => {
          const last = t[t.length - 1];
          return last && last.role === 'assistant' ? [...t.slice(0, -1), fn(last)] : t;
        });
      let wrote = false;
      try {
        await askCourse(
          slug,
          { assistant: assistant.id, messages: [...history, { role: 'user', content }] },
          (e) => {
            if (e.type === 'delta' && e.text) wrote = true;
            change((t) => applyEvent(t, e));
          },
          ASIDE,
        );
      } catch (e) {
        change((t) => ({ ...t, error: askErrorWords(e) }));
      }
      change((t) => ({ ...t, streaming: false }));
      if (wrote) record_help_fact('U', 'ask', slug, { rung: 'explain' });
      setStatus(translate('qq.ready', { a: shortName(assistant.name) }));
      field.current?.focus();
    },
    [slug, assistant],
  );

  const ask = async () => {
    const q = text;
    if (!assistant || busyRef.current || !q.trim()) return;
    const screen = screenQuestion(q);
    if (screen === 'acute' || screen === 'distress') {
      setText('');
      setCare(screen);
      return;
    }
    if (!agreed.current) {
      const card = await askConsentGate();
      if (card) {
        setConsent({ ...card, question: q });
        return;
      }
      agreed.current = true;
    }
    void go(q);
  };

  const onKeyDown = (e: React.KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      onClose();
    } else if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      void ask();
    }
  };

  if (!slug)
    return (
      <aside className="ask-quick" aria-label={translate('qq.title')}>
        <h2>{translate('qq.title')}</h2>
        <p>{translate('qq.noCourse')}</p>
        <button type="button" className="pane-btn" onClick={onClose}>
          {translate('ask.close')}
        </button>
      </aside>
    );

  return (
    <aside className="ask-quick" aria-label={translate('qq.title')}>
      <header className="ask-head">
        <h2>{translate('qq.title')}</h2>
        {courseTitle && <span>{courseTitle}</span>}
        <button type="button" className="pane-btn" onClick={onClose}>
          {translate('ask.close')}
        </button>
      </header>
      <ListedLine listed={listed} none={!assistant} />
      {care && <CareNotice care={care} />}
      <AskConsentCard
        card={consent}
        openPage={onOpenSource}
        onYes={() => {
          agreed.current = true;
          setConsent(null);
          if (consent) void go(consent.question);
        }}
      />
      <ol className="ask-turns">
        {turns.map((t, i) =>
          t.role === 'user' ? (
            <li key={i} className="ask-q">
              <p>{t.text}</p>
            </li>
          ) : (
            <li key={i} className="ask-a" aria-busy={t.streaming}>
              <AnswerBody answer={t} site={site} open={onOpenSource} sourcesLabel={translate('ask.sources')} />
            </li>
          ),
        )}
      </ol>
      <textarea
        ref={field}
        aria-label={translate('qq.field')}
        value={text}
        maxLength={QUICK_MAX}
        disabled={!assistant}
        onChange={(e) => setText(e.target.value.slice(0, QUICK_MAX))}
        onKeyDown={onKeyDown}
      />
      <div className="v3-btns">
        {streaming ? (
          <button type="button" className="pane-btn" onClick={() => void stopAsk(ASIDE)}>
            {translate('ask.stop')}
          </button>
        ) : (
          <button type="button" className="pane-btn is-primary" disabled={!assistant || !text.trim()} onClick={() => void ask()}>
            {translate('qq.ask')}
          </button>
        )}
        {turns.length > 0 && !streaming && (
          <button
            type="button"
            className="pane-btn"
            onClick={() => {
              setTurns([]);
              setCare(null);
            }}
          >
            {translate('qq.clear')}
          </button>
        )}
      </div>
      <p className="sr-only" role="status">
        {status}
      </p>
    </aside>
  );
}
