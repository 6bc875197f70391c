// Make: the person's briefs, their tools and their latest takes.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { Page } from '../../frame/Page';
import { Empty, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { takeIntoEasel } from '../MomentsAndTrash';
import { studioBar } from '../StudioBar';
import { courseColour } from '../HomeDesk';
import { readCourses, readInbox, type InboxThing } from './courses';
import { readPins, type Pin } from './pins';

const LATEST = 5;

const openEasel = (slug: string) => void takeIntoEasel(slug);
const openBrief = (b: InboxThing) => go({ kind: 'wire', slug: b.course, thing: b.id });

export function Make() {
  const courses = readCourses(useStudio((s) => s.courses)).filter((c) => !c.teaching && !c.sample);
  const inbox = useStudio((s) => s.inbox);
  const state = useStudio((s) => s.state);
  const tools = (Array.isArray(state?.environments) ? state.environments : []).filter((e) => (e as { id?: unknown }).id === state?.environment);
  const [pins, setPins] = useState<Pin[]>([]);
  useEffect(() => {
    let live = true;
    api<unknown>('/v1/pins').then((r) => live && setPins(readPins(r)), () => {});
    return () => {
      live = false;
    };
  }, []);

  const slugs = new Set(courses.map((c) => c.slug));
  const seen = new Set<string>();
  const briefs = readInbox(inbox).filter((t) => {
    const key = `${t.course}/${t.id}`;
    if (t.kind !== 'brief' || t.closed || !slugs.has(t.course) || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  const brief = briefs[0];
  const lastCourse = courses[0]?.slug;
  const titleOf = (slug: string) => courses.find((c) => c.slug === slug)?.title ?? slug;
  // The environment's own tools, under their own names.
  const envTools = new Map<string, string>();
  for (const e of tools)
    for (const t of Array.isArray((e as { tools?: unknown }).tools) ? (e as { tools: { id?: unknown; name?: unknown }[] }).tools : [])
      if (typeof t.id === 'string') envTools.set(t.id, typeof t.name === 'string' && t.name ? t.name : t.id);

  useEffect(() => {
    const decl = studioBar.declare({ to: ['me', 'ask'], toDefault: 'me', course: lastCourse, placeholder: translate('mk.ph') });
    return () => decl.remove();
  }, [lastCourse]);

  const toolRows = [
    lastCourse ? { id: 'easel', label: translate('easel.title'), run: () => openEasel(lastCourse) } : null,
    envTools.has('sketch') ? { id: 'sketch', label: envTools.get('sketch')!, run: () => go({ kind: 'tool', id: 'sketch' }) } : null,
    envTools.has('design') ? { id: 'design', label: envTools.get('design')!, run: () => go({ kind: 'tool', id: 'design' }) } : null,
  ].filter((t): t is { id: string; label: string; run: () => void } => t !== null);

  return (
    <Page title={translate('pl.make')} sub={translate('pl.makeSub')}>
      <div className="v3-btns">
        <button type="button" className="primary" disabled={!brief && !lastCourse} onClick={() => (brief ? openBrief(brief) : lastCourse && openEasel(lastCourse))}>
          {translate(brief || !lastCourse ? 'fp2.mk.openBrief' : 'bf.a.easel')}
        </button>
      </div>
      <section>
        <h2 className="set-label">{translate('pl.briefs')}</h2>
        <p className="v3-sub">{translate('mk.briefsSub')}</p>
        {!briefs.length && !lastCourse ? (
          <Empty>{translate('pl.briefsNone')}</Empty>
        ) : (
          <ul className="pl-rows">
            {briefs.map((b) => (
              <li key={`${b.course}/${b.id}`}>
                <button type="button" data-brief={b.id} onClick={() => openBrief(b)}>
                  <span className="hd-swatch" style={{ background: courseColour(b.course) }} />
                  <b>{b.title}</b>
                  <small>{b.due ? translate('bf.handin', { when: b.due }) : titleOf(b.course)}</small>
                </button>
              </li>
            ))}
            {lastCourse && (
              <li>
                <button type="button" onClick={() => openEasel(lastCourse)}>
                  <span className="hd-swatch" style={{ background: courseColour(lastCourse) }} />
                  <b>{translate('mk.b0')}</b>
                  <small>{translate('mk.b0Sub')}</small>
                </button>
              </li>
            )}
          </ul>
        )}
      </section>
      {toolRows.length > 0 && (
        <section>
          <h2 className="set-label">{translate('mk.tools')}</h2>
          <div className="pl-tiles">
            {toolRows.map((t) => (
              <button key={t.id} type="button" className="pl-tile" data-tool={t.id} onClick={t.run}>
                <b>{t.label}</b>
              </button>
            ))}
          </div>
        </section>
      )}
      <section>
        <h2 className="set-label">{translate('pl.latest')}</h2>
        <p className="v3-sub">{translate('mk.latestSub')}</p>
        {pins.length === 0 ? (
          <Empty>{translate('pl.latestNone')}</Empty>
        ) : (
          <ul className="pl-rows">
            {pins.slice(0, LATEST).map((p) => (
              <li key={`${p.owner}/${p.course}/${p.id}`}>
                <button type="button" onClick={() => (p.brief ? go({ kind: 'wire', slug: p.course, thing: p.brief.id }) : openEasel(p.course))}>
                  <span className="hd-swatch" style={{ background: courseColour(p.course) }} />
                  <b>{p.brief ? `${p.title} · ${p.brief.title}` : p.title}</b>
                  <small>{[translate('al.k.pin'), titleOf(p.course), p.at].filter(Boolean).join(' · ')}</small>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
    </Page>
  );
}
