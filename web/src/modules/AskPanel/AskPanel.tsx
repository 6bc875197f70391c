// The Ask panel beside a course's tools and lessons: pick an assistant, type in the studio bar, add a picture or
// the lesson, read the answer as it streams, draw it on an AI sheet, keep the conversation in one's project.
import { memo, useCallback, useEffect, useRef, useState } from 'react';
import { api } from '../../frame/apiCore';
import { askConsentGate, askCourse, askErrorWords, shortName, stopAsk, stepLines, stepsLabel, type Assistant, type ConsentCardWords } from '../../frame/ask';
import { AnswerBody } from '../../frame/askAnswer';
import { AskConsentCard } from '../../frame/askParts/ConsentCard';
import { record_help_fact } from '../../frame/aihelp';
import { resetMap } from '../../frame/kit3/localKeys';
import { currentLanguage, translate } from '../../i18n/lang';
import { studioBar } from '../../frame/bar';
import { usePanelAsk } from '../../frame/panelAsk';
import {
  aboutText,
  applyEvent,
  base64Of,
  conversationKey,
  emptyAnswer,
  lessonChipTitle,
  panelHistory,
  savedTurns,
  sheetAuthor,
  type AnswerTurn,
  type Clip,
  type LessonRef,
  type Turn,
} from './conversation';
import { ListedLine, useAssistants } from './assistants';
import './AskPanel.css';
import { askMarks } from '../../frame/core/courseAssistant';
import type { AiSheet } from '../../frame/aiSheet';

export const LESSON_EVERY_MS = 5000;

/** The part of the studio bar the panel uses. */
export interface AskBar {
  declare(ctx: { course?: string }): { remove: () => void };
  write(o: { to?: string; text?: string }): void;
}

// The studio's own bar: the panel declares itself its Ask receiver and hands refused text back to it.
const shellBarLink: AskBar = {
  declare: (ctx) => studioBar.declare(ctx),
  write: (o) => studioBar.ops.write(o),
};

export type { AiSheet };

export interface AskPanelProps {
  slug: string;
  site: string;
  toolName?: string;
  clip?: () => Promise<string>;
  lesson?: () => Promise<LessonRef | null> | LessonRef | null;
  onOpenSource: (address: string) => void;
  onOpenSheet?: (sheet: AiSheet) => void;
  onClose: () => void;
  bar?: AskBar;
}

// Kept for the life of the page: the chosen assistant per course, the conversations and the questions handed over.
const chosen = resetMap<string, string>();
const conversations = resetMap<string, Turn[]>();
const pending = resetMap<string, string>();

/** Hands a question to the panel of a course before it opens; it lands in the studio bar when the panel opens. */
export function askPanelLater(slug: string, text: string): void {
  pending.set(slug, text);
}


export function AskPanel({ slug, site, toolName = '', clip, lesson, onOpenSource, onOpenSheet, onClose, bar = shellBarLink }: AskPanelProps) {
  const listed = useAssistants(slug);
  const [assistantId, setAssistantId] = useState<string | null>(null);
  const [turns, setTurnsState] = useState<Turn[]>([]);
  const [picture, setPicture] = useState<Clip | null>(null);
  const [autoLesson, setAutoLesson] = useState(true);
  const [currentLesson, setCurrentLesson] = useState<LessonRef | null>(null);
  const [attachedLesson, setAttachedLesson] = useState<LessonRef | null>(null);
  const [consent, setConsent] = useState<(ConsentCardWords & { question: string }) | null>(null);
  const [saved, setSaved] = useState<{ at: number; url?: string; error?: string } | null>(null);
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState('');
  const [marking, setMarking] = useState<{ at: number; error?: string; none?: boolean } | null>(null);

  const assistants = listed.state === 'ready' ? listed.assistants : [];
  const assistant = assistants.find((a) => a.id === assistantId) ?? null;
  const key = assistant ? conversationKey(slug, assistant.id) : null;
  const streaming = turns.some((t) => t.role === 'assistant' && t.streaming);

  const live = useRef({ key, streaming, picture, assistant, autoLesson, currentLesson, attachedLesson, turns });
  live.current = { key, streaming, picture, assistant, autoLesson, currentLesson, attachedLesson, turns };

  const setTurns = useCallback((k: string, change: (t: Turn[]) => Turn[]) => {
    const next = change(conversations.get(k) ?? []);
    conversations.set(k, next);
    if (live.current.key === k) setTurnsState(next);
  }, []);

  useEffect(() => {
    const handed = pending.get(slug);
    if (handed !== undefined) {
      pending.delete(slug);
      bar.write({ to: 'ask', text: handed });
    }
  }, [slug, bar]);

  useEffect(() => {
    if (listed.state !== 'ready') return;
    const remembered = chosen.get(slug);
    setAssistantId(listed.assistants.find((x) => x.id === remembered)?.id ?? listed.assistants[0]?.id ?? null);
  }, [listed, slug]);

  useEffect(() => {
    setTurnsState(key ? (conversations.get(key) ?? []) : []);
    setSaved(null);
    setMarking(null);
  }, [key]);

  // The lesson being watched, looked at every few seconds while it is attached on its own.
  useEffect(() => {
    if (!lesson || !autoLesson) return;
    let gone = false;
    const look = () => {
      Promise.resolve(lesson()).then(
        (l) => !gone && setCurrentLesson(l ?? null),
        () => { /* the panel then asks about no lesson, as outside a lesson room */ },
      );
    };
    look();
    const timer = setInterval(look, LESSON_EVERY_MS);
    return () => {
      gone = true;
      clearInterval(timer);
    };
  }, [lesson, autoLesson]);

  // Closing the panel stops its answer.
  useEffect(
    () => () => {
      if (live.current.streaming) void stopAsk('main');
    },
    [],
  );

  const send = useCallback(
    async (text: string, skipGate = false) => {
      const now = live.current;
      const a = now.assistant;
      const k = now.key;
      if (!text.trim() || !a || !k || now.streaming) return;
      if (!skipGate) {
        const card = await askConsentGate();
        if (card) {
          setConsent({ ...card, question: text });
          return;
        }
      }
      const pic = now.picture && a.vision ? now.picture : null;
      const lessonRef = now.autoLesson ? now.currentLesson : now.attachedLesson;
      const history = panelHistory(conversations.get(k) ?? []);
      setTurns(k, (t) => [...t, { role: 'user', text, picture: now.picture, lesson: lessonRef }, emptyAnswer()]);
      setPicture(null);
      if (!now.autoLesson) setAttachedLesson(null);
      setStatus('');
      const question: Record<string, unknown> = { assistant: a.id, messages: [...history, { role: 'user', content: text }] };
      if (pic) question.image = base64Of(pic.picture);
      if (lessonRef) question.lesson = lessonRef;
      const change = (fn: (t: AnswerTurn) => AnswerTurn) =>
        setTurns(k, (t) => {
          const last = t[t.length - 1];
          return last && last.role === 'assistant' ? [...t.slice(0, -1), fn(last)] : t;
        });
      try {
        await askCourse(slug, question, (e) => change((t) => applyEvent(t, e)), 'main');
      } catch (e) {
        change((t) => ({ ...t, error: askErrorWords(e) }));
      }
      let wrote = false;
      change((t) => {
        wrote = (t.deltas ?? 0) > 0;
        return { ...t, streaming: false };
      });
      if (wrote) record_help_fact('U', 'ask', slug, { rung: 'explain' });
      setStatus(translate('ask.ready', { a: shortName(a.name) }));
    },
    [slug, setTurns],
  );

  // The studio bar names the panel's course while it is open, and its Ask lands here through the panel slot.
  useEffect(() => {
    const d = bar.declare({ course: slug });
    return () => d.remove();
  }, [bar, slug]);
  usePanelAsk(async (words) => {
    const now = live.current;
    const noVision = !!now.picture && !!now.assistant && !now.assistant.vision;
    if (now.streaming || noVision) {
      setTimeout(() => bar.write({ to: 'ask', text: words }), 0);
      return { t: translate(noVision ? 'ask.noVision' : 'clean9.r.askWait') };
    }
    void send(words);
    return { t: translate('clean9.r.askedHere'), s: translate('clean9.r.askedHereSub') };
  });

  const choose = (id: string) => {
    chosen.set(slug, id);
    setAssistantId(id);
  };

  const addPicture = async () => {
    if (!clip) return;
    try {
      setPicture({ picture: await clip(), toolName });
    } catch (e) {
      setStatus(askErrorWords(e));
    }
  };

  const showOnSheet = async (at: number) => {
    const q = turns[at - 1];
    const answer = turns[at];
    if (!assistant || !onOpenSheet || !q || q.role !== 'user' || !q.picture || !answer || marking?.at === at) return;
    setMarking({ at });
    try {
      const got = (await askMarks(slug, { assistant: assistant.id, image: base64Of(q.picture.picture), answer: answer.text })) as { marks?: unknown } | null;
      const marks = Array.isArray(got?.marks) ? got.marks : [];
      if (marks.length) {
        setMarking(null);
        onOpenSheet({ picture: q.picture.picture, marks, author: sheetAuthor(assistant.name) });
      } else setMarking({ at, none: true });
    } catch (e) {
      setMarking({ at, error: askErrorWords(e) });
    }
  };

  const saveConversation = async () => {
    if (!assistant) return;
    setSaving(true);
    try {
      const got = (await api(`/v1/courses/${encodeURIComponent(slug)}/conversations`, {
        method: 'POST',
        body: { assistant: assistant.name, lang: currentLanguage(), turns: savedTurns(turns) },
      })) as { url?: unknown } | null;
      setSaved({ at: turns.length, url: typeof got?.url === 'string' ? got.url : undefined });
    } catch (e) {
      setSaved({ at: -1, error: askErrorWords(e) });
    } finally {
      setSaving(false);
    }
  };

  const canSave = !streaming && !saving && turns.some((t) => t.role === 'assistant' && t.text) && !(saved && saved.at === turns.length);

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== 'Escape' || e.defaultPrevented) return;
    const el = e.target as HTMLElement;
    if (el.closest('input, textarea, select, [contenteditable="true"], [role="listbox"], [role="menu"]')) return;
    e.preventDefault();
    onClose();
  };

  const lessonChip = autoLesson ? currentLesson : attachedLesson;

  return (
    <section className="ask-panel" aria-label={translate('ask.title')} onKeyDown={onKeyDown}>
      <header className="ask-head">
        <h2>{translate('ask.title')}</h2>
        {assistants.length > 1 && (
          <select aria-label={translate('ask.assistant')} value={assistantId ?? ''} disabled={streaming} onChange={(e) => choose(e.target.value)}>
            {assistants.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name}
              </option>
            ))}
          </select>
        )}
        <button type="button" className="pane-btn" onClick={onClose}>
          {translate('ask.close')}
        </button>
      </header>
      <ListedLine listed={listed} none={!assistant} />
      <AskConsentCard
        card={consent}
        openPage={onOpenSource}
        onYes={() => {
          setConsent(null);
          if (consent) void send(consent.question, true);
        }}
      />
      {assistant && turns.length === 0 && !consent && (
        <div className="ask-empty">
          {assistant.description && <p>{aboutText(assistant.description)}</p>}
          <p>{translate('ask.kept')}</p>
          <p>{translate('ask.honest')}</p>
          {listed.state === 'ready' && listed.hostedBy && <p>{translate('ask.hosted', { by: listed.hostedBy })}</p>}
          {assistant.suggestions.map((s) => (
            <button key={s} type="button" className="pane-btn" onClick={() => void send(s)}>
              {s}
            </button>
          ))}
        </div>
      )}
      <ol className="ask-turns">
        {turns.map((t, i) => (
          <TurnView key={i} turn={t} question={turns[i - 1]} assistant={assistant} site={site} open={onOpenSource} />
        ))}
      </ol>
      {turns.map((t, i) => {
        const q = turns[i - 1];
        if (t.role !== 'assistant' || t.streaming || !t.text || !q || q.role !== 'user' || !q.picture || !assistant?.vision || !onOpenSheet) return null;
        return (
          <p key={`m${i}`} className="ask-sheet">
            <button type="button" className="pane-btn" disabled={streaming || (!!marking && !marking.error && !marking.none)} onClick={() => void showOnSheet(i)}>
              {translate('ask.sheet')}
            </button>
            {marking?.at === i && marking.none && <span>{translate('ask.sheetNone')}</span>}
            {marking?.at === i && marking.error && <span role="alert">{marking.error}</span>}
          </p>
        );
      })}
      <div className="ask-chips">
        {lessonChip && (
          <span className="v3-chip">
            {lessonChipTitle(lessonChip)}
            <button
              type="button"
              aria-label={translate('ask.lessonOff')}
              onClick={() => {
                setAutoLesson(false);
                setAttachedLesson(null);
              }}
            >
              ×
            </button>
          </span>
        )}
        {!autoLesson && !attachedLesson && lesson && (
          <button
            type="button"
            className="pane-btn"
            onClick={() => {
              Promise.resolve(lesson()).then(
                (l) => setAttachedLesson(l ?? null),
                () => { /* the question goes without the lesson attached, as outside a lesson room */ },
              );
            }}
          >
            {translate('ask.lesson')}
          </button>
        )}
        {picture ? (
          <span className="v3-chip">
            <img src={picture.picture} alt={translate('ask.pictureOf', { tool: picture.toolName })} height={32} />
            <button type="button" aria-label={translate('ask.pictureOff')} onClick={() => setPicture(null)}>
              ×
            </button>
          </span>
        ) : (
          clip &&
          assistant?.vision && (
            <button type="button" className="pane-btn" onClick={() => void addPicture()}>
              {translate('ask.clip')}
            </button>
          )
        )}
        {picture && assistant && !assistant.vision && <p className="ask-note">{translate('ask.noVision')}</p>}
      </div>
      <footer className="ask-foot">
        {streaming && (
          <button type="button" className="pane-btn" onClick={() => void stopAsk('main')}>
            {translate('ask.stop')}
          </button>
        )}
        <button
          type="button"
          className="pane-btn"
          disabled={streaming || turns.length === 0}
          onClick={() => {
            if (key) setTurns(key, () => []);
            setSaved(null);
          }}
        >
          {translate('ask.new')}
        </button>
        <button type="button" className="pane-btn" disabled={!canSave} onClick={() => void saveConversation()}>
          {translate('ask.save')}
        </button>
        {saved && saved.at >= 0 && (
          <span role="status">
            {translate('ask.saved')}{' '}
            {saved.url && (
              <button type="button" className="link" onClick={() => onOpenSource(saved.url!)}>
                {translate('ask.savedOpen')}
              </button>
            )}
          </span>
        )}
        {saved && saved.error && <span role="alert">{saved.error}</span>}
      </footer>
      <p className="sr-only" role="status">
        {status}
      </p>
    </section>
  );
}

const TurnView = memo(function TurnView({ turn, question, assistant, site, open }: { turn: Turn; question?: Turn; assistant: Assistant | null; site: string; open: (a: string) => void }) {
  if (turn.role === 'user')
    return (
      <li className="ask-q">
        <p>{turn.text}</p>
      </li>
    );
  const lessonTitle = question && question.role === 'user' && question.lesson ? question.lesson.title : null;
  const steps = { assistant: assistant ? shortName(assistant.name) : null, lesson: lessonTitle, sources: turn.counted ? turn.sources.length : null, streaming: turn.streaming, error: !!turn.error };
  return (
    <li className="ask-a" aria-busy={turn.streaming}>
      <details className="ask-steps">
        <summary>{stepsLabel(steps)}</summary>
        <ol>
          {stepLines(steps).map((l, i) => (
            <li key={i}>{l}</li>
          ))}
        </ol>
      </details>
      <AnswerBody answer={turn} site={site} open={open} sourcesLabel={translate('ask.sources')} />
    </li>
  );
});
