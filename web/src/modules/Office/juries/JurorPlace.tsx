// The juror's place: the caller's own panels in this unit, and their students' notes for those who guide.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { tn } from './rules';
import { Loading, ErrorLine } from '../../../frame/kit3';
import { arr, dateText, obj, str, type Json, type OfficeMe } from '../model';
import { juries, juryError } from './api';
import { Tag } from './parts';
import { DayScreen } from './DayScreen';

export function JurorPlace({ me }: { me: OfficeMe }) {
  const [mine, setMine] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [day, setDay] = useState<{ jury: string; panel: number } | null>(null);
  const read = useCallback(async () => {
    try {
      setMine(obj(await juries.mine()) ?? {});
      setErr(null);
    } catch (e) {
      setErr(translate('tt.j.err', { e: juryError(e) }));
    }
  }, []);
  useEffect(() => void read(), [read]);
  if (day)
    return (
      <DayScreen
        jury={day.jury}
        panel={day.panel}
        onBack={() => {
          setDay(null);
          void read();
        }}
      />
    );
  const unit = me.dept.id;
  const here = (x: Json) => !str(x.unit) || str(x.unit) === unit;
  const panels = arr<Json>(mine?.asJuror).filter(here);
  const guided = arr<Json>(mine?.asGuide).filter(here);
  return (
    <section className="jr-place" data-juror>
      <h1>
        {translate('tt.j.panelsTitle')} {me.dept.short}
      </h1>
      {err && <ErrorLine>{err}</ErrorLine>}
      {!mine && !err && <Loading />}
      {mine && (
        <>
          <h2>{translate('tt.j.panelsYours')}</h2>
          {panels.length === 0 && <p className="jr-hint">{translate('tt.j.noPanelsYours')}</p>}
          <ul className="jr-list jr-rows">
            {panels.map((p) => (
              <li key={`${String(p.jury)}-${String(p.panel)}`}>
                <button type="button" className="jr-open" onClick={() => setDay({ jury: String(p.jury), panel: Number(p.panel) })}>
                  <strong>{translate('tt.j.panelLine', { stage: str(p.stage), grp: str(p.grp), n: p.panel })}</strong>
                  <span className="jr-sum">
                    {[str(p.room), arr<string>(p.days).map((d) => dateText(d, true)).join(', '), tn('tt.j.nStudents', p.students ?? 0), p.chair ? translate('tt.j.youChair') : ''].filter(Boolean).join(' · ')}
                  </span>{' '}
                  {p.today === true && <Tag tone="live">{translate('tt.j.today')}</Tag>}
                </button>
              </li>
            ))}
          </ul>
          {guided.length > 0 && (
            <>
              <h2>{translate('tt.j.guideHead')}</h2>
              {guided.map((g) => {
                const course = obj(g.course) ?? {};
                return (
                  <article key={String(g.jury)} className="jr-card">
                    <h3>{translate('tt.j.guideJury', { stage: str(g.stage), grp: str(g.grp), course: str(course.title) || str(course.slug) })}</h3>
                    {g.ended !== true ? (
                      <p className="jr-hint">{translate('tt.j.guideBefore')}</p>
                    ) : (
                      <>
                        {arr<Json>(g.students).map((s) => (
                          <div key={String(s.id)} className="jr-guided">
                            <strong>{str(s.name)}</strong> {s.released ? <Tag tone="live">{translate('tt.j.releasedTag')}</Tag> : null}
                            {arr<Json>(s.notes).length === 0 ? (
                              <p className="jr-hint">{translate('tt.j.noNotesYet')}</p>
                            ) : (
                              arr<Json>(s.notes).map((n, i) => (
                                <p key={i}>
                                  {n.external ? translate('tt.j.extBy', { name: str(n.by) }) : str(n.by)}: {str(n.words)}
                                </p>
                              ))
                            )}
                          </div>
                        ))}
                        <p className="jr-foot">{translate('tt.j.guideAfter')}</p>
                      </>
                    )}
                  </article>
                );
              })}
            </>
          )}
        </>
      )}
    </section>
  );
}
