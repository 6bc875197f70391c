// The page that sets a course's semester and programme by hand ("As the course site finds it" leaves it to the site).
import { useState } from 'react';
import { translate } from '../../i18n/lang';
import { EmptyLine, Loading, Said } from '../../frame/kit3';
import { dayKey } from '../../frame/day';
import { go } from '../../frame/nav';
import { courseTermKey, courseTitle, fromHint, ownTermKey, programmeKey, programmeName, programmeOptions, saveCourseTerm, termList, termName, termOptions } from './terms';
import { useClock, useTaught } from './data';

export function TermSetPage({ slug }: { slug: string }) {
  const now = useClock();
  const taught = useTaught();
  const [term, setTerm] = useState<string | null>(null);
  const [prog, setProg] = useState<string | null>(null);
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  if (taught.value === null) return taught.failed ? <EmptyLine>{translate('fx.cantLoad')}</EmptyLine> : <Loading />;
  const course = taught.value.find((c) => c.slug === slug);
  if (!course) return <EmptyLine>{translate('tch.notListed')}</EmptyLine>;
  const today = dayKey(now);
  const terms = termList(today);
  const current = courseTermKey(course);
  // The selects start from what the server set; automatic when it set nothing.
  const termValue = term ?? (ownTermKey(course) ?? '');
  const progValue = prog ?? (course.progFrom === 'set' ? (programmeKey(course) ?? '') : '');
  const save = async () => {
    setBusy(true);
    setSaid(null);
    const error = await saveCourseTerm(slug, termValue || null, progValue || null);
    setBusy(false);
    if (error) setSaid({ ok: false, text: error });
    else {
      setSaid({ ok: true, text: translate('terms.saved') });
      taught.reload();
    }
  };
  return (
    <section className="tch" data-screen="termset" data-course={slug}>
      <header className="tch-head">
        <button type="button" className="page-back" onClick={() => go({ kind: 'place', id: 't-courses', page: 'course', course: slug })}>
          ‹ {courseTitle(course)}
        </button>
        <h1>{translate('terms.setTitle')}</h1>
      </header>
      <label className="tch-field">
        <span>{translate('terms.switch')}</span>
        <select data-field="term" value={termValue} onChange={(e) => setTerm(e.target.value)}>
          {termOptions(today, terms, current).map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
        <small data-hint="term">{fromHint(termName(current, terms), course.termFrom)}</small>
      </label>
      <label className="tch-field">
        <span>{translate('terms.progFilter')}</span>
        <select data-field="programme" value={progValue} onChange={(e) => setProg(e.target.value)}>
          {programmeOptions().map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
        <small data-hint="programme">{fromHint(programmeName(programmeKey(course)), course.progFrom)}</small>
      </label>
      <div className="v3-btns">
        <button type="button" className="pane-btn primary" data-act="save-term" disabled={busy} onClick={() => void save()}>
          {translate('terms.save')}
        </button>
      </div>
      {said && <Said ok={said.ok}>{said.text}</Said>}
    </section>
  );
}
