// The precedent shelf of a course room: a link or DOI looked up through the core, corrected in the editor and kept,
// each change saved on this computer and then in the person's course project, with the citations ready to copy.
import './shelf.css';
import { useEffect, useRef, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { useLanguage } from '../../frame/useLanguage';
import { confirmDialog, ErrorLine } from '../../frame/kit3';
import { trackSave } from '../../frame/saves';
import { BADGE_LOOK, blankItem, citationLine, detailLine, itemFromMeta, readStoredShelf, reuseClass, saveQueue, saveShelf, type Kind, type ShelfItem } from './shelf';
import { precedentMeta, shelfLoad, shelfSave } from '../../frame/core/shelf';
import { api } from '../../frame/apiCore';

export interface ShelfProps {
  /** The course room's slug. */
  room: string;
  /** The owner of the person's project for the course. */
  user: string;
  close(): void;
}

type Message = { text: string; error: boolean } | null;

const failText = (e: unknown) => (e instanceof Error ? e.message : String(e));
const citationWords = () => ({ licence: translate('shelf.licenceWord'), unknown: translate('shelf.unknownShort') });

function addedOn(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '';
  return d.toLocaleDateString(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric' });
}

export function Shelf({ room, user, close }: ShelfProps) {
  useLanguage();
  const [items, setShown] = useState<ShelfItem[] | null>(null);
  // The latest list, for changes decided after a question (the screen may have changed meanwhile).
  const latest = useRef<ShelfItem[] | null>(null);
  const setItems = (list: ShelfItem[] | null) => {
    latest.current = list;
    setShown(list);
  };
  const [editing, setEditing] = useState<ShelfItem | null>(null);
  const [link, setLink] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message>(null);
  const queue = useRef(saveQueue());
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, []);

  const save = (list: ShelfItem[]) =>
    void queue.current(() =>
      saveShelf(
        {
          shelfSave,
          api: (path, options) => api(path, options),
          track: trackSave,
          say: (m) => alive.current && setMessage('text' in m ? { text: m.text, error: true } : { text: translate(m.key, m.values), error: m.error }),
        },
        user,
        room,
        list,
      ),
    );

  useEffect(() => {
    let live = true;
    setItems(null);
    setEditing(null);
    setMessage(null);
    queue.current = saveQueue();
    shelfLoad(user, room)
      .then((answer) => {
        if (!live) return;
        const stored = readStoredShelf(answer);
        setItems(stored.items);
        // A list the server never took goes again now.
        if (!stored.pushed && stored.items.length > 0) save(stored.items);
      })
      .catch((e) => live && setMessage({ text: translate('shelf.errOpen', { e: failText(e) }), error: true }));
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [user, room]);

  const change = (list: ShelfItem[]) => {
    setItems(list);
    save(list);
  };

  const lookUp = async () => {
    const typed = link.trim();
    if (!typed || busy) return;
    setBusy(true);
    setMessage(null);
    try {
      const meta = await precedentMeta(typed);
      if (alive.current) setEditing(itemFromMeta(meta, typed));
    } catch (e) {
      if (alive.current) {
        setEditing(blankItem(typed));
        setMessage({ text: translate('shelf.lookFail', { e: failText(e) }), error: true });
      }
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const add = () => {
    if (!editing || !latest.current) return;
    const list = [{ ...editing, reuse: reuseClass(editing.licence) }, ...latest.current];
    setEditing(null);
    setLink('');
    change(list);
  };

  const remove = async (at: number) => {
    const item = latest.current?.[at];
    if (!item) return;
    if (!(await confirmDialog(translate('shelf.removeAsk', { title: item.title || item.url }), translate('shelf.remove')))) return;
    const now = latest.current;
    if (alive.current && now) change(now.filter((_, n) => n !== at));
  };

  const copy = async () => {
    const text = (items ?? []).map((i) => citationLine(i, citationWords())).join('\n');
    await navigator.clipboard?.writeText(text).catch(() => undefined);
    setMessage({ text: translate('shelf.copied'), error: false });
  };

  const edit = (patch: Partial<ShelfItem>) => setEditing((e) => (e ? { ...e, ...patch, reuse: reuseClass(patch.licence ?? e.licence) } : e));

  return (
    <section className="shelf" aria-label={translate('shelf.title')}>
      <header className="shelf-head">
        <button type="button" className="pane-btn" onClick={close}>
          {translate('nav.back')}
        </button>
        <h2>{translate('shelf.title')}</h2>
        <span className="shelf-grow" />
        {items && items.length > 0 && (
          <button type="button" className="pane-btn" data-shelf="copy" onClick={() => void copy()}>
            {translate('shelf.copy')}
          </button>
        )}
      </header>
      <p className="shelf-note">{translate('shelf.note')}</p>
      <form
        className="shelf-look"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void lookUp();
        }}
      >
        <label>
          <span>{translate('shelf.linkLabel')}</span>
          <input type="url" data-shelf="link" value={link} placeholder={translate('shelf.linkHint')} disabled={busy} onChange={(e) => setLink(e.target.value)} />
        </label>
        <button type="submit" className="primary" data-shelf="look" disabled={busy}>
          {busy ? translate('shelf.looking') : translate('shelf.look')}
        </button>
      </form>
      {editing && <Editor item={editing} edit={edit} canAdd={items !== null} add={add} cancel={() => setEditing(null)} />}
      {message &&
        (message.error ? (
          <ErrorLine className="shelf-msg is-err" data-shelf="message">
            {message.text}
          </ErrorLine>
        ) : (
          <p className="shelf-msg" role="status" data-shelf="message">
            {message.text}
          </p>
        ))}
      {items && items.length === 0 && !editing && <p className="shelf-empty">{translate('shelf.empty')}</p>}
      {items && items.length > 0 && (
        <>
          <ul className="shelf-list">
            {items.map((i, n) => (
              <li key={`${i.url}\n${i.added}`} className="shelf-item" data-shelf-item={n}>
                <span className={`shelf-badge is-${BADGE_LOOK[i.reuse]}`} title={translate(`shelf.r.${i.reuse}`)}>
                  {translate(`shelf.b.${i.reuse}`)}
                </span>
                <div className="shelf-item-body">
                  <strong>{i.title || i.url}</strong>
                  <span>{detailLine(i, { noAuthor: translate('shelf.noAuthor'), unknown: translate('shelf.unknownShort') })}</span>
                  <code>{i.url}</code>
                  {i.note && <span>{i.note}</span>}
                  <small>{translate('shelf.addedOn', { when: addedOn(i.added) })}</small>
                </div>
                <button type="button" className="pane-btn" title={translate('shelf.removeTitle')} onClick={() => void remove(n)}>
                  {translate('shelf.remove')}
                </button>
              </li>
            ))}
          </ul>
          <h3>{translate('shelf.citations')}</h3>
          <pre className="shelf-citations" tabIndex={0} data-shelf="citations">
            {items.map((i) => citationLine(i, citationWords())).join('\n')}
          </pre>
        </>
      )}
    </section>
  );
}

const KIND_WORDS: [Kind, string][] = [
  ['link', 'shelf.kLink'],
  ['image', 'shelf.kImage'],
  ['paper', 'shelf.kPaper'],
];

function Editor({ item, edit, canAdd, add, cancel }: { item: ShelfItem; edit(p: Partial<ShelfItem>): void; canAdd: boolean; add(): void; cancel(): void }) {
  const field = (key: 'title' | 'author' | 'site' | 'year', label: string) => (
    <label>
      <span>{translate(label)}</span>
      <input data-shelf-field={key} value={item[key]} onChange={(e) => edit({ [key]: e.target.value })} />
    </label>
  );
  return (
    <div className="shelf-editor">
      {field('title', 'shelf.fTitle')}
      {field('author', 'shelf.fAuthor')}
      {field('site', 'shelf.fSite')}
      {field('year', 'shelf.fYear')}
      <label>
        <span>{translate('shelf.fKind')}</span>
        <select data-shelf-field="kind" value={item.kind} onChange={(e) => edit({ kind: e.target.value as Kind })}>
          {KIND_WORDS.map(([k, w]) => (
            <option key={k} value={k}>
              {translate(w)}
            </option>
          ))}
        </select>
      </label>
      <label>
        <span>{translate('shelf.fLicence')}</span>
        <input data-shelf-field="licence" value={item.licence} placeholder={translate('shelf.licenceHint')} onChange={(e) => edit({ licence: e.target.value })} />
      </label>
      <p className="shelf-reuse" data-shelf="reuse">
        {translate(`shelf.r.${item.reuse}`)}
      </p>
      <label>
        <span>{translate('shelf.fNote')}</span>
        <textarea rows={2} data-shelf-field="note" value={item.note} placeholder={translate('shelf.noteHint')} onChange={(e) => edit({ note: e.target.value })} />
      </label>
      <div className="shelf-btns">
        <button type="button" className="primary" data-shelf="add" disabled={!canAdd} onClick={add}>
          {translate('shelf.add')}
        </button>
        <button type="button" className="pane-btn" onClick={cancel}>
          {translate('common.cancel')}
        </button>
      </div>
    </div>
  );
}
