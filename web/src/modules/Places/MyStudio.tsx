// My studio: the moments caught lately, and the ways to the person's own pages.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { Empty, Loading } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { openMoment } from '../../frame/caught';
import { momentLabel, momentState, personMoments, STATE_LABEL, type ShownMoment } from '../../frame/caught';
import { caughtPicture } from '../../frame/core/caught';

export const LATELY = 8;

/** The person's newest moments, at most eight, with the user name the caught commands take. */
export async function latelyCaught(): Promise<{ user: string | null; moments: ShownMoment[] }> {
  try {
    const { user, moments } = await personMoments();
    return { user, moments: moments.slice(0, LATELY) };
  } catch {
    return { user: null, moments: [] };
  }
}

function dayWord(at: number, now: number): string {
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  if (at >= midnight.getTime()) return translate('st.g.today');
  if (at >= midnight.getTime() - 86_400_000) return translate('st.g.yesterday');
  return new Date(at).toLocaleDateString(undefined, { weekday: 'short', day: 'numeric', month: 'short' });
}

export function MyStudio() {
  const [lately, setLately] = useState<{ user: string | null; moments: ShownMoment[] } | null>(null);
  const [pics, setPics] = useState<Record<string, string>>({});
  useEffect(() => {
    let live = true;
    void latelyCaught().then(async (r) => {
      if (!live) return;
      setLately(r);
      // Covers one after another; a note has none.
      for (const m of r.moments) {
        if (!live) return;
        if (m.origin === 'note') continue;
        try {
          const pic = await caughtPicture({ user: r.user, room: m.room, id: m.id });
          if (live && pic) setPics((p) => ({ ...p, [`${m.room}/${m.id}`]: pic }));
        } catch {
          // the cover stays blank
        }
      }
    });
    return () => {
      live = false;
    };
  }, []);
  const now = Date.now();
  return (
    <Page title={translate('pl.studio')} sub={translate('pl.studioSub')}>
      <div className="pl-tiles">
        <button type="button" className="pl-tile" data-go="moments" onClick={() => go({ kind: 'studio', page: 'moments' })}>
          <b>{translate('pl.moments')}</b>
          <small>{translate('pl.s.momentsSub')}</small>
        </button>
        <button type="button" className="pl-tile" data-go="aimap" onClick={() => go({ kind: 'aimap' })}>
          <b>{translate('map13.title')}</b>
          <small>{translate('map13.hubSub')}</small>
        </button>
      </div>
      <section className="pl-lately">
        <h2 className="set-label">{translate('pl.lately')}</h2>
        <p className="v3-sub">{translate('pl.latelySub')}</p>
        {!lately ? (
          <Loading />
        ) : lately.moments.length === 0 ? (
          <Empty>{translate('pl.momentsNone')}</Empty>
        ) : (
          <ul className="pl-cards">
            {lately.moments.map((m) => (
              <li key={`${m.room}/${m.id}`}>
                <button type="button" onClick={() => (m.origin === 'note' ? go({ kind: 'studio', page: 'moments' }) : openMoment(m.room, m.id))}>
                  {pics[`${m.room}/${m.id}`] ? <img src={pics[`${m.room}/${m.id}`]} alt="" /> : <span className="pl-cover" />}
                  <b>{momentLabel(m)}</b>
                  <small>
                    {translate(STATE_LABEL[momentState(m)])} · {dayWord(m.at, now)}
                  </small>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="pl-also">
        <h2 className="set-label">{translate('pl.alsoYours')}</h2>
        <div className="v3-btns">
          <button type="button" className="pane-btn" onClick={() => go({ kind: 'studio', page: 'sets' })}>
            {translate('st.p.sets')}
          </button>
          <button type="button" className="pane-btn" onClick={() => go({ kind: 'studio', page: 'trash' })}>
            {translate('st.p.trash')}
          </button>
        </div>
      </section>
    </Page>
  );
}
