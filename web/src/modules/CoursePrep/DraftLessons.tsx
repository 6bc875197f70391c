// Draft lessons nobody has checked yet (AI seed, Moodle, copied), week by week, published or returned to draft one
// lesson or a whole week at a time.
import { useState } from 'react';
import { currentLocale } from '../../i18n/lang';
import { record_help_fact } from '../../frame/aihelp/record';
import { confirmDialog } from '../../frame/kit3';
import { openLessonsAt } from '../../frame/nav';
import { t, useLoad } from './parts';
import { shownError } from './prep';
import { ORIGIN_LABEL, helpCount, isDraft, loadSeed, originOf, publishLessons, seedTitle, summaryOf, summaryWords, weekButton, type Seed, type SeedLesson } from './drafts';

const dateText = (seconds: number | undefined) => (seconds ? new Date(seconds * 1000).toLocaleDateString(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric' }) : '');

export function DraftLessons({ slug }: { slug: string }) {
  const seed = useLoad(() => loadSeed(slug), [slug]);
  const [open, setOpen] = useState<Set<number> | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [said, setSaid] = useState('');
  const s = seed.value;
  if (!s || !s.sections.length) return null;
  const opened = open ?? new Set(s.sections.map((sec, i) => (sec.lessons.some(isDraft) ? i : -1)).filter((i) => i >= 0));
  const toggle = (i: number) => {
    const next = new Set(opened);
    if (next.has(i)) next.delete(i);
    else next.add(i);
    setOpen(next);
  };
  const act = async (key: string, back: boolean, lessons: SeedLesson[], whole: boolean, doneKey: string, values: Record<string, unknown> = {}) => {
    if (busy) return;
    setBusy(key);
    setSaid('');
    try {
      const next: Seed = await publishLessons(slug, back, lessons.map((l) => l.id), whole);
      seed.set(next);
      const draftCourse = next.courseStatus === 'draft' && !back;
      setSaid(t(doneKey, values) + (draftCourse ? ` ${t('seed.courseDraft')}` : ''));
      if (!back) {
        const n = helpCount(lessons, next.changed);
        if (n > 0) record_help_fact('L', 'draft', slug, n > 1 ? { n } : {});
      }
    } catch (e) {
      window.alert(shownError(e));
    } finally {
      setBusy(null);
    }
  };
  const intro = s.moodle && !s.seeded ? 'ft14.moodleIntro' : s.seeded === 0 ? 'seed.introC' : 'seed.intro';
  return (
    <section className="tch-sec" data-drafts>
      <h2>{t(seedTitle(s))}</h2>
      <DraftCount seed={s} />
      <p>{t('seed.waiting', { n: s.waiting ?? 0 })}</p>
      <p className="tch-note">{t(intro)}</p>
      {s.courseStatus === 'draft' && <p className="tch-note">{t('seed.courseDraftNote')}</p>}
      {said && <p role="status">{said}</p>}
      {s.sections.map((sec, i) => {
        const drafts = sec.lessons.filter(isDraft);
        const key = `w${i}`;
        return (
          <section key={i} data-week-drafts={i}>
            <button type="button" className="prep-group" aria-expanded={opened.has(i)} onClick={() => toggle(i)}>
              <strong>{sec.title}</strong> <small>{drafts.length ? t('seed.nDrafts', { n: drafts.length }) : t('seed.allPublished')}</small>
              {drafts.length > 0 && drafts.length < sec.lessons.length && <small> · {t('seed.nPublished', { n: sec.lessons.length - drafts.length })}</small>}
            </button>
            {drafts.length ? (
              <button
                type="button"
                className="pane-btn"
                disabled={!!busy}
                onClick={async () => {
                  const ask = drafts.some((l) => l.quiz) ? 'seed.weekAsk' : 'seed.weekAskNoQuiz';
                  if (await confirmDialog(t(ask, { n: drafts.length, title: sec.title }), t('seed.weekYes'))) void act(key, false, drafts, true, 'seed.weekDone', { n: drafts.length, title: sec.title });
                }}
              >
                {busy === key ? t('seed.publishing') : t(weekButton(sec.title))}
              </button>
            ) : (
              <span className="chip">{t('seed.published')}</span>
            )}
            {opened.has(i) && (
              <ul>
                {sec.lessons.map((l) => {
                  const lk = `l${String(l.id)}`;
                  return (
                    <li key={String(l.id)} data-seed-lesson={String(l.id)}>
                      <button type="button" className="page-link" onClick={() => l.preview && openLessonsAt(l.preview)}>
                        {l.title}
                      </button>{' '}
                      {isDraft(l) && <span className="chip">{t(ORIGIN_LABEL[originOf(l)])}</span>}{' '}
                      {l.quiz && <small>{t(isDraft(l) ? 'seed.quizDraft' : 'seed.quiz', { n: l.quiz.questions ?? 0 })}</small>}{' '}
                      {!isDraft(l) && <small>{l.checkedBy ? t('seed.checkedBy', { name: l.checkedBy, date: dateText(l.checkedAt) }) : t('seed.publishedBy', { name: l.publishedBy ?? '', date: dateText(l.publishedAt) })}</small>}{' '}
                      {busy === lk ? (
                        <small>{t('seed.publishing')}</small>
                      ) : isDraft(l) ? (
                        <button type="button" className="chip" onClick={() => void act(lk, false, [l], false, 'seed.oneDone')}>
                          {t('seed.publishOne')}
                        </button>
                      ) : (
                        <button type="button" className="chip" onClick={() => void act(lk, true, [l], false, 'seed.backDone')}>
                          {t('seed.back')}
                        </button>
                      )}
                    </li>
                  );
                })}
              </ul>
            )}
          </section>
        );
      })}
    </section>
  );
}

/** How many drafts wait, in the words of where they came from. */
function DraftCount({ seed }: { seed: Seed }) {
  const sum = summaryOf(seed);
  const words = sum ? summaryWords(sum) : null;
  if (!words) return null;
  return (
    <p className="tch-note" aria-label={t(words.head)}>
      {t(words.count, { n: words.n })}
    </p>
  );
}
