// Room files in the page: reading a chosen one, and the viewer that shows its sheets as pictures, its Desk pictures
// and its precedent shelf, and from inside the same room can put its Easel into the room.
import '../reel/reel.css';
import { useEffect, useState } from 'react';
import { currentLocale, translate } from '../../../i18n/lang';
import { confirmDialog } from '../../../frame/kit3';
import { saveEasel } from '../../../frame/saves';
import { renderSheetPicture, sheetWritten } from '../../../frame/sheet';
import { citationLine, mayUseHere, readRoomFile, roomPictures, saveRoomFile, sheetTitle, type RoomFile, type SaveRoomArgs } from './roomFile';
import { roomExport } from '../../../frame/core/roomFile';

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e)).replace(/^Error: /, '');

/** Reads a chosen file through the reader; answers the file or the message to show. */
export async function openChosenFile(file: Blob): Promise<{ file: RoomFile } | { error: string }> {
  try {
    const r = readRoomFile(await file.text());
    return 'error' in r ? { error: r.error.replace(/^Error: /, '') } : r;
  } catch (e) {
    return { error: errorText(e) };
  }
}

export interface RoomFileViewerProps {
  file: RoomFile;
  close(): void;
  useHere?: { user: string; room: string } | null;
}

export function RoomFileViewer({ file, close, useHere }: RoomFileViewerProps) {
  const sheets = file.sheets && typeof file.sheets === 'object' ? Object.entries(file.sheets) : [];
  const [pictures, setPictures] = useState<Record<string, string | null>>({});
  const [used, setUsed] = useState<{ ok: boolean; text: string } | null>(null);

  useEffect(() => {
    let live = true;
    void (async () => {
      for (const [name, scene] of sheets) {
        const picture = await renderSheetPicture(JSON.stringify(scene)).catch(() => null);
        if (!live) return;
        setPictures((p) => ({ ...p, [name]: picture }));
      }
    })();
    return () => {
      live = false;
    };
    // the file is fixed for the viewer's life
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [file]);

  const when = file.exported ? new Date(file.exported).toLocaleString(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' }) : '';
  const course = file.course.title || file.course.slug;
  const desk = roomPictures(file);
  const shelf = Array.isArray(file.shelf) ? file.shelf : [];

  const putEasel = async () => {
    if (!useHere) return;
    if (!(await confirmDialog(translate('rf.useAsk'), translate('rf.useYes')))) return;
    try {
      await saveEasel(useHere.user, useHere.room, JSON.stringify(file.sheets!.easel));
      sheetWritten(useHere.user, useHere.room, 'replaced');
      setUsed({ ok: true, text: translate('rf.used') });
    } catch (e) {
      setUsed({ ok: false, text: errorText(e) });
    }
  };

  const title = (name: string) => {
    const t = sheetTitle(name);
    return 'text' in t ? t.text : translate(t.key, t.values);
  };

  return (
    <section className="reel" aria-label={translate('rf.title', { course })}>
      <header className="reel-head">
        <div>
          <button type="button" className="page-back" onClick={close}>
            ‹ {translate('ideas.back')}
          </button>
          <h1>{translate('rf.title', { course })}</h1>
          <p>{translate('rf.sub', { owner: file.owner ?? '', when })}</p>
        </div>
        {mayUseHere(file, useHere) && (
          <button type="button" className="pane-btn" title={translate('rf.useHint')} onClick={() => void putEasel()}>
            {translate('rf.use')}
          </button>
        )}
      </header>
      {used && <p role={used.ok ? 'status' : 'alert'}>{used.text}</p>}
      {file.project && (
        <p>
          {translate('rf.project')} {String(file.project)}
        </p>
      )}
      <h2>{translate('rf.sheets')}</h2>
      <div className="ideas-row">
        {sheets.map(([name]) => (
          <figure key={name} className="ideas-figure">
            {pictures[name] ? <img src={pictures[name]!} alt={title(name)} /> : null}
            <figcaption>{title(name)}</figcaption>
          </figure>
        ))}
      </div>
      {file.pictures && typeof file.pictures === 'object' && Object.keys(file.pictures).length > 0 && (
        <>
          <h2>{translate('rf.desk')}</h2>
          <div className="ideas-row">
            {desk.map(([name, url]) => (
              <figure key={name} className="ideas-figure">
                <img src={url} alt={name} />
                <figcaption>{name}</figcaption>
              </figure>
            ))}
          </div>
        </>
      )}
      {shelf.length > 0 && (
        <>
          <h2>{translate('rf.shelf')}</h2>
          <pre tabIndex={0}>{shelf.map((i) => citationLine(i, { licence: translate('rf.licenceWord'), unknown: translate('rf.unknownShort') })).join('\n')}</pre>
        </>
      )}
    </section>
  );
}

/** The room menu's "Save the room as one file": answers the note to show ("Saved: …" or "Not saved: …"). */
export async function saveRoomAsFile(a: SaveRoomArgs): Promise<{ ok: boolean; text: string }> {
  try {
    return { ok: true, text: translate('rf.saved', { path: await saveRoomFile(roomExport, a) }) };
  } catch (e) {
    return { ok: false, text: translate('rf.notSaved', { e: errorText(e) }) };
  }
}

/** The room's file note: a status line with a link that hides it. */
export function RoomFileNote({ note, close }: { note: { ok: boolean; text: string }; close(): void }) {
  return (
    <p role={note.ok ? 'status' : 'alert'} className="rf-note">
      {note.text}{' '}
      <button type="button" className="link-btn" onClick={close}>
        {translate('reel.close')}
      </button>
    </p>
  );
}
