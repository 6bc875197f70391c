// The portfolio of a course: the server keeps it; the student fills it with takes handed from the brief album, the
// Easel as it is now, pinned work and reflections, orders and annotates them, and shares it by a link or keeps it
// private. Closing with changes not saved asks first.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { dayKey } from '../../frame/day';
import { confirmClose, useDirty } from '../../frame/dirty';
import { Page } from '../../frame/Page';
import { Loading, useStudio, type BackOffer, ErrorLine } from '../../frame/kit3';
import { renderSheetPicture } from '../../frame/sheet';
import { readPins, type Pin } from '../../frame/pins';
import { pinPath } from '../../frame/live';
import { appendHanded, base64Of, folioBody, ITEM_TITLE_MAX, moveItem, readFolio, unsaved, type Folio, type FolioItem } from './portfolio';
import { takeHanded } from './queue';
import './portfolio.css';
import { easelLoad } from '../../frame/core/easel';

type Api = (path: string, options?: { method?: 'POST'; body?: unknown }) => Promise<unknown>;

export interface PortfolioProps {
  course: string;
  back?: BackOffer;
  deps?: { api?: Api; now?: () => Date };
}

/** A failure's words, as the page's error line says them. */
const failure = (e: unknown) => errorText(e);
const pictureOf = (i: FolioItem) => i.image ?? (i.picture ? `data:image/jpeg;base64,${i.picture}` : '');

export function Portfolio(props: PortfolioProps) {
  const user = useStudio((s) => (s.signedIn ? s.myUser : null));
  const title = useStudio((s) => s.courseNames[props.course]) ?? props.course;
  const call: Api = props.deps?.api ?? ((p, o) => api(p, o));
  const now = props.deps?.now ?? (() => new Date());
  const path = `/v1/courses/${encodeURIComponent(props.course)}/portfolio`;
  const [saved, setSaved] = useState<Folio | null>(null);
  const [intro, setIntro] = useState('');
  const [shared, setShared] = useState(false);
  const [certificate, setCertificate] = useState(false);
  const [items, setItems] = useState<FolioItem[]>([]);
  const [pins, setPins] = useState<Pin[]>([]);
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const page = { intro, shared, certificate, items };
  const dirty = !!saved && unsaved(page, saved);
  const dirtyId = useDirty(dirty);

  const take = (f: Folio) => {
    setSaved(f);
    setIntro(f.intro);
    setShared(f.shared);
    setCertificate(f.certificate);
    setItems(f.items);
  };
  useEffect(() => {
    let live = true;
    call(path).then(
      (r) => {
        if (!live) return;
        const f = readFolio(r);
        take(f);
        const handed = appendHanded(f.items, takeHanded(props.course));
        if (handed.added) {
          setItems(handed.items);
          setSaid({ ok: true, text: translate('pf.handed') });
        }
      },
      (e: unknown) => live && setError(failure(e)),
    );
    call('/v1/pins').then(
      (r) => live && setPins(readPins(r).filter((p) => p.course === props.course)),
      () => { /* the portfolio then lists no pins for this course */ },
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path]);

  const back: BackOffer | undefined = props.back ? { ...props.back, before: () => confirmClose(dirtyId) } : undefined;
  const shell = (children: React.ReactNode) => (
    <Page title={translate('pf.title', { course: title })} back={back}>
      <div className="pf">{children}</div>
    </Page>
  );
  if (error && !saved) return shell(<ErrorLine>{error}</ErrorLine>);
  if (!saved) return shell(<Loading />);

  const keys = new Set(items.map((i) => i.key).filter(Boolean));
  const today = now();
  const addEasel = async () => {
    setBusy(true);
    try {
      const text = user ? await easelLoad(user, props.course).catch(() => null) : null;
      const pic = text ? await renderSheetPicture(text).catch(() => null) : null;
      if (!pic) return setSaid({ ok: false, text: translate('pf.noEasel') });
      const date = today.toLocaleDateString('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });
      setItems([...items, { kind: 'easel', title: translate('pf.easelTitle', { date }), text: '', date: dayKey(today), picture: base64Of(pic), key: `easel-${Date.now()}` }]);
    } finally {
      setBusy(false);
    }
  };
  const addPin = async (p: Pin) => {
    setBusy(true);
    try {
      const r = (await call(pinPath(p, true)).catch(() => null)) as { data?: unknown } | null;
      const picture = r && typeof r.data === 'string' ? r.data : undefined;
      setItems((now) => [...now, { kind: 'pin', title: p.title.slice(0, ITEM_TITLE_MAX), text: '', date: p.at.slice(0, 10), key: p.id, ...(picture ? { picture } : {}) }]);
    } finally {
      setBusy(false);
    }
  };
  const save = async (newLink: boolean) => {
    setBusy(true);
    setSaid(null);
    try {
      const f = readFolio(await call(path, { method: 'POST', body: folioBody(page, newLink) }));
      take(f);
      setSaid({ ok: true, text: translate(f.shared ? 'pf.savedShared' : 'pf.savedPrivate') });
    } catch (e) {
      setSaid({ ok: false, text: failure(e) });
    } finally {
      setBusy(false);
    }
  };
  const set = (i: number, change: Partial<FolioItem>) => setItems(items.map((x, j) => (j === i ? { ...x, ...change } : x)));
  return shell(
    <>
      <p className="pf-chips">
        {dirty && <span className="chip">{translate('pf.chipUnsaved')}</span>}
        <span className="chip">{translate(saved.shared ? 'pf.chipShared' : 'pf.chipPrivate')}</span>
      </p>
      <label className="trail-field">
        <span>{translate('pf.intro')}</span>
        <textarea rows={2} disabled={busy} value={intro} onChange={(e) => setIntro(e.target.value)} />
      </label>
      <label className="trail-check">
        <input type="checkbox" role="switch" disabled={busy} checked={shared} onChange={(e) => setShared(e.target.checked)} /> {translate('pf.share')}
      </label>
      {saved.shared && saved.url && (
        <p className="pf-link">
          <code>{saved.url}</code>{' '}
          <button type="button" className="link-btn" disabled={busy} onClick={() => void navigator.clipboard?.writeText(saved.url).then(() => setSaid({ ok: true, text: translate('pf.copied') }), () => { /* nothing was copied and the link stays on screen to copy by hand */ })}>
            {translate('pf.copy')}
          </button>
          <button type="button" className="link-btn" disabled={busy} title={translate('pf.newLinkHint')} onClick={() => void save(true)}>
            {translate('pf.newLink')}
          </button>
        </p>
      )}
      <label className="trail-check">
        <input type="checkbox" role="switch" disabled={busy || !saved.cert} checked={certificate} onChange={(e) => setCertificate(e.target.checked)} /> {translate('pf.cert')}{' '}
        {saved.cert && <span className="set-note">{saved.cert.completed ? translate('pf.certDone', { date: saved.cert.completed }) : translate('pf.certNotYet')}</span>}
      </label>
      <div className="pf-add">
        <span>{translate('pf.add')}</span>
        <button type="button" className="pane-btn" disabled={busy} onClick={() => void addEasel()}>
          {translate('pf.addEasel')}
        </button>
        <button type="button" className="pane-btn" disabled={busy} onClick={() => setItems([...items, { kind: 'text', title: translate('pf.reflection'), text: '', date: dayKey(today) }])}>
          {translate('pf.addText')}
        </button>
        {pins
          .filter((p) => !keys.has(p.id))
          .map((p) => (
            <button key={p.id} type="button" className="pane-btn" disabled={busy} title={translate('pf.addPinTitle')} onClick={() => void addPin(p)}>
              {p.title}
            </button>
          ))}
      </div>
      <ol className="pf-items">
        {items.map((it, i) => (
          <li key={`${it.key ?? ''}/${i}`} className="pf-item" data-portfolio="item">
            {it.kind === 'text' ? <span className="pf-mark">¶</span> : pictureOf(it) ? <img src={pictureOf(it)} alt="" loading="lazy" /> : <span className="pf-mark">▢</span>}
            <div className="pf-fields">
              <input aria-label={translate('pf.itemTitle')} maxLength={ITEM_TITLE_MAX} disabled={busy} value={it.title} onChange={(e) => set(i, { title: e.target.value })} />
              <input type="date" aria-label={translate('pf.itemDate')} disabled={busy} value={it.date} onChange={(e) => set(i, { date: e.target.value })} />
              <textarea rows={2} aria-label={translate('pf.itemText')} placeholder={translate('pf.itemText')} disabled={busy} value={it.text} onChange={(e) => set(i, { text: e.target.value })} />
            </div>
            <div className="pf-moves">
              <button type="button" className="link-btn" disabled={busy || i === 0} onClick={() => setItems(moveItem(items, i, -1))}>
                {translate('pf.up')}
              </button>
              <button type="button" className="link-btn" disabled={busy || i === items.length - 1} onClick={() => setItems(moveItem(items, i, 1))}>
                {translate('pf.down')}
              </button>
              <button type="button" className="link-btn" disabled={busy} onClick={() => setItems(items.filter((_, j) => j !== i))}>
                {translate('pf.remove')}
              </button>
            </div>
          </li>
        ))}
      </ol>
      <button type="button" className="primary" disabled={busy} data-portfolio="save" onClick={() => void save(false)}>
        {translate(busy ? 'pf.saving' : 'pf.save')}
      </button>
      {said && <p role={said.ok ? 'status' : 'alert'}>{said.text}</p>}
    </>,
  );
}
