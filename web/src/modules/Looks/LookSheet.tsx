// The look sheet: a look or a pin on the whiteboard, every reply on its own sheet of tracing paper, and for the people
// asked (or a pin's teachers) a sheet of their own to draw on and send back. The maker closes or unpins it and puts a
// pin on or off the class wall; a teacher hides a pin from the wall.
import './looks.css';
import { lazy, Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { Loading, ErrorLine } from '../../frame/kit3';
import { currentLocale, translate } from '../../i18n/lang';
import { loadCanvas, useDark, type CanvasHandle, type SheetElement, type SheetFile } from '../../frame/sheet';
import type { Call } from './AskLook';
import { LookWords } from './LookWords';
import { Said, type Saying } from './Said';
import { findBase, isMaker, LOOKS_ERRORS, makerName, mayDraw, newWork, openSheet, readRecord, replyBody, sheetOf, sheetPath, whoMadeWhat, type OpenSheet, type SheetKind, type SheetRecord } from './looks';

const Canvas = lazy(() => loadCanvas());
const callApi: Call = (p, o) => api(p, o);

export interface LookSheetProps {
  kind: SheetKind;
  owner: string;
  course: string;
  id: string;
  header?: ReactNode;
  bar?: ReactNode;
  actions?: ReactNode;
  /** Told whenever the sheet gains or loses unkept markup. */
  onUnkept?(unkept: boolean): void;
  /** Leaving the sheet; asked first while there is unkept markup. */
  close?(): void;
  /** The words of the way back, where the sheet was opened over a page that is not the last one. */
  backLabel?: string;
  call?: Call;
}

const day = (t: number) => (t ? new Date(t).toLocaleString(currentLocale(), { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }) : '');

export function LookSheet({ kind, owner, course, id, header, bar, actions, onUnkept, close, backLabel, call = callApi }: LookSheetProps) {
  const dark = useDark();
  const path = sheetPath(kind, { owner, course, id });
  const [user, setUser] = useState('');
  const [record, setRecord] = useState<SheetRecord | null>(null);
  const [opened, setOpened] = useState<OpenSheet | null>(null);
  const [error, setError] = useState('');
  const [said, setSaid] = useState<Saying>(null);
  const [reload, setReload] = useState(0);
  const [hidden, setHidden] = useState<string[]>([]);
  const [elements, setElements] = useState<SheetElement[]>([]);
  const [selected, setSelected] = useState<string[]>([]);
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [leaving, setLeaving] = useState(false);
  const canvas = useRef<CanvasHandle | null>(null);
  const aside = useRef<SheetElement[]>([]);
  const unkept = useRef(false);
  const told = useRef(onUnkept);
  told.current = onUnkept;

  const setUnkept = useCallback((u: boolean) => {
    if (unkept.current === u) return;
    unkept.current = u;
    told.current?.(u);
  }, []);

  useEffect(() => {
    let live = true;
    setError('');
    call('/v1/me')
      .then(async (me) => {
        const name = String((me as { username?: unknown })?.username ?? '');
        const r = readRecord(await call(path), kind);
        if (!live) return;
        const o = openSheet(r, name);
        aside.current = [];
        canvas.current = null;
        firstChange.current = true;
        setUser(name);
        setRecord(r);
        setOpened(o);
        setElements(o.scene.elements);
        setHidden([]);
        setUnkept(false);
      })
      .catch((e: unknown) => live && setError(errorText(e, LOOKS_ERRORS)));
    return () => void (live = false);
  }, [path, kind, call, reload, setUnkept]);

  useEffect(() => () => told.current?.(false), []);

  const first = opened?.sheets[0]?.id ?? 'l1';
  const drawing = !!record && mayDraw(record);

  const onReady = useCallback(
    (h: CanvasHandle) => {
      canvas.current = h;
      if (drawing) h.api.setActiveTool({ type: 'freedraw' });
      else h.api.updateScene({ appState: { viewModeEnabled: true } as never });
    },
    [drawing],
  );

  const firstChange = useRef(true);
  const onChange = useCallback(
    (_: number, all: readonly unknown[]) => {
      // The canvas picks its own tool while it restores the scene; drawing starts with the free-drawing tool.
      if (firstChange.current && drawing) canvas.current?.api.setActiveTool({ type: 'freedraw' });
      firstChange.current = false;
      const els = all as SheetElement[];
      setElements(els);
      if (opened) setUnkept(newWork(els, opened.start).length > 0);
      const sel = canvas.current?.api.getAppState().selectedElementIds ?? {};
      const ids = Object.keys(sel).filter((k) => sel[k]);
      setSelected((was) => (was.length === ids.length && was.every((x, i) => x === ids[i]) ? was : ids));
    },
    [opened, setUnkept, drawing],
  );

  const toggle = (sheet: string) => {
    const c = canvas.current;
    if (!c) return;
    const current = c.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[];
    const base = findBase(current);
    const on = (e: SheetElement) => e !== base && sheetOf(e, first) === sheet;
    if (hidden.includes(sheet)) {
      const back = aside.current.filter(on);
      aside.current = aside.current.filter((e) => !on(e));
      c.api.updateScene({ elements: [...current, ...back] as never, captureUpdate: 'NEVER' as never });
      setHidden(hidden.filter((h) => h !== sheet));
    } else {
      aside.current = [...aside.current, ...current.filter((e) => on(e) && !e.isDeleted)];
      c.api.updateScene({ elements: current.filter((e) => !on(e)) as never, captureUpdate: 'NEVER' as never });
      setHidden([...hidden, sheet]);
    }
  };

  const post = async (what: string, body: unknown, then: () => void) => {
    setBusy(true);
    setSaid(null);
    try {
      await call(`${path}/${what}`, { method: 'POST', body });
      window.dispatchEvent(new Event(kind === 'look' ? 'kelm-looks-changed' : 'kelm-pins-changed'));
      then();
    } catch (e) {
      setSaid({ text: errorText(e, LOOKS_ERRORS), ok: false });
    } finally {
      setBusy(false);
    }
  };

  const send = () => {
    const c = canvas.current;
    if (!c || !opened || !record) return;
    const fresh = newWork(c.api.getSceneElements() as unknown as SheetElement[], opened.start);
    if (fresh.length === 0 && !note.trim()) return setSaid({ text: translate('look.emptyReply'), ok: false });
    const body = replyBody(fresh, note, c.api.getFiles() as unknown as Record<string, SheetFile>, user);
    void post(kind === 'look' ? 'reply' : 'marks', body, () => {
      setNote('');
      setSaid({ text: translate(kind === 'look' ? 'look.replySent' : 'pin.marksKept', { name: record.byName }), ok: true });
      setUnkept(false);
      setReload((n) => n + 1);
    });
  };

  const leave = () => (unkept.current ? setLeaving(true) : close?.());

  const select = (ids: string[]) => {
    const c = canvas.current;
    if (!c) return;
    const want = new Set(ids);
    c.api.updateScene({ appState: { selectedElementIds: Object.fromEntries(ids.map((x) => [x, true])) } as never });
    c.api.scrollToContent(c.api.getSceneElements().filter((e) => want.has(e.id)), { fitToContent: false, animate: true });
  };

  if (error) return <ErrorLine className="lk-status">{error}</ErrorLine>;
  if (!record || !opened) return <Loading />;
  const groups = whoMadeWhat(elements, user);
  const one = selected.length === 1 ? elements.find((e) => e.id === selected[0]) : undefined;
  const maker = isMaker(record);
  const teacher = kind === 'pin' && !maker;
  const originWord = (o: string) => translate(`looks.origin.${['drawn', 'clip', 'picture', 'paper'].includes(o) ? o : 'other'}`, { origin: o });

  return (
    <section className="lk-sheet" data-look-sheet={kind} data-sheet-id={id}>
      <header className="lk-head">
        {close && (
          <button type="button" className="link" onClick={leave}>
            ‹ {backLabel ?? translate('nav.back')}
          </button>
        )}
        {header}
        <h2>{record.title}</h2>
        <span className="easel-grow" />
        {bar}
        {maker && !record.closed && (
          <button type="button" className="pane-btn" data-look="close" disabled={busy} onClick={() => void post(kind === 'look' ? 'close' : 'unpin', null, () => setReload((n) => n + 1))}>
            {translate(kind === 'look' ? 'look.close' : 'pin.unpin')}
          </button>
        )}
        {maker && kind === 'pin' && !record.closed && (
          <button type="button" className="pane-btn" data-look="wall" disabled={busy} onClick={() => void post('wall', { on: !record.wall }, () => setReload((n) => n + 1))}>
            {translate(record.wall ? 'looks.offWall' : 'looks.onWall')}
          </button>
        )}
        {teacher && (
          <button type="button" className="pane-btn" data-look="hide" disabled={busy} onClick={() => void post('hide', { hidden: !record.wallHidden }, () => setReload((n) => n + 1))}>
            {translate(record.wallHidden ? 'looks.showWall' : 'looks.hideWall')}
          </button>
        )}
        {actions}
      </header>
      <Said said={said} className="lk-status" />
      {leaving && (
        <div className="lk-leave" role="alertdialog" aria-label={translate('walk.unkept')}>
          <p>{translate('walk.unkept')}</p>
          <button type="button" className="pane-btn" onClick={() => (setLeaving(false), close?.())}>
            {translate('walk.leave')}
          </button>
          <button type="button" className="pane-btn" onClick={() => setLeaving(false)}>
            {translate('mk.keepDrawing')}
          </button>
        </div>
      )}
      <div className="lk-body">
        <div className="lk-board">
          <Suspense fallback={<Loading />}>
            <Canvas
              key={`${record.replies.length}-${record.closed}-${reload}`}
              scene={opened.scene}
              theme={dark ? 'dark' : 'light'}
              langCode={currentLocale()}
              label={record.title}
              onReady={onReady}
              onChange={onChange}
            />
          </Suspense>
        </div>
        <aside className="lk-side" aria-label={translate('mk.paper')}>
          <h3>{translate('mk.paper')}</h3>
          <ol className="lk-sheets">
            {[...opened.sheets].reverse().map((s) => (
              <li key={s.id} data-sheet={s.id} style={s.colour ? { borderLeftColor: s.colour } : undefined}>
                <b>{s.mine ? translate('looks.you') : s.name}</b> · {day(s.at)}{' '}
                {s.mine && <span className="easel-tag">{translate('mk.drawingHere')}</span>}
                {s.asSent && <span className="easel-tag">{translate('looks.asSent')}</span>}
                {!s.mine && (
                  <button type="button" className="pane-btn" aria-pressed={!hidden.includes(s.id)} data-eye={s.id} onClick={() => toggle(s.id)}>
                    {translate(hidden.includes(s.id) ? 'mk.show' : 'mk.hide')}
                  </button>
                )}
              </li>
            ))}
          </ol>
          {record.replies.some((r) => r.note) && (
            <>
              <h3>{translate('looks.notes')}</h3>
              <ul className="lk-notes">
                {record.replies
                  .filter((r) => r.note)
                  .map((r, i) => (
                    <li key={i}>
                      <b>{r.name}</b> · {day(r.at)}
                      <p>{r.note}</p>
                    </li>
                  ))}
              </ul>
            </>
          )}
          {drawing && (
            <div className="lk-reply">
              {kind === 'look' ? (
                <LookWords id="look-reply" label="looks.note" course={course} words={note} setWords={setNote} disabled={busy} />
              ) : (
                <label className="lk-field">
                  {translate('looks.note')}
                  <textarea rows={3} maxLength={4000} value={note} disabled={busy} onChange={(e) => setNote(e.target.value)} data-look="note" />
                </label>
              )}
              <button type="button" className="primary" data-look="reply" disabled={busy} onClick={send}>
                {translate(kind === 'look' ? 'looks.reply' : 'looks.keepMarks')}
              </button>
            </div>
          )}
          <h3>{translate('looks.whoMade')}</h3>
          <ul className="lk-who">
            {groups.map((g) => (
              <li key={`${g.by}-${g.origin}`}>
                <button type="button" className="page-link" onClick={() => select(g.ids)} data-who={g.by}>
                  {one && g.ids.includes(one.id)
                    ? `${makerName(g.by)} · ${originWord(g.origin)} · ${day(Number(one.customData?.at) || g.at)}`
                    : `${makerName(g.by)} · ${originWord(g.origin)} · ${g.ids.length}`}
                </button>
              </li>
            ))}
          </ul>
          {!groups.some((g) => g.ai) && <p className="set-note">{translate('auth.aiNone')}</p>}
        </aside>
      </div>
    </section>
  );
}
