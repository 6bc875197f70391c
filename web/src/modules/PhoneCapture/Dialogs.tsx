// "Scan a sketch" and "Field kit": a capture opened on the server, its link as a QR code, what arrives placed on the
// sheet (or saved on this computer when it cannot be), and the capture ended when the dialog closes.
import { useEffect, useRef, useState } from 'react';
import { currentLocale, translate, translateCount } from '../../i18n/lang';
import { Dialog, DialogFoot, ErrorLine } from '../../frame/kit3';
import { QrCode } from '../../frame/qrCode';
import { rescueFieldItems, rescuePhoto, showFolder } from '../../frame/exports';
import { anchorOf, captureCalls, failureText, keepAnchor, layFieldBatch, minutesLeft, pictureSize, type Capture, type FieldItem, type ScanPoll, type SheetTarget } from './capture';

export const SCAN_POLL_MS = 2_000;
export const FIELD_POLL_MS = 3_000;

/**
 * Opens a capture once and ends it when the dialog goes (unless `keep` says the capture was used up); `at` is when
 * its answer came, the earliest moment its time left may be reckoned from.
 */
function useCapture(course: string, kind: 'scan' | 'field', keep: () => boolean) {
  const [capture, setCapture] = useState<Capture | null>(null);
  const [at, setAt] = useState(0);
  const [error, setError] = useState('');
  const keepRef = useRef(keep);
  keepRef.current = keep;
  useEffect(() => {
    let live = true;
    let opened: Capture | null = null;
    captureCalls.open(course, kind).then(
      (c) => {
        opened = c;
        if (live) {
          setCapture(c);
          setAt(Date.now());
        }
        else if (!keepRef.current()) void captureCalls.end(course, kind, c.id).catch(() => { /* the scan link runs out at its own time even when it is not ended here */ });
      },
      (e: unknown) => live && setError(failureText(e)),
    );
    return () => {
      live = false;
      if (opened && !keepRef.current()) void captureCalls.end(course, kind, opened.id).catch(() => { /* the scan link runs out at its own time even when it is not ended here */ });
    };
  }, [course, kind]);
  return { capture, error, at };
}

export function ScanDialog({ course, sheet, close }: { course: string; sheet: SheetTarget; close: () => void }) {
  const taken = useRef(false);
  const { capture, error, at } = useCapture(course, 'scan', () => taken.current);
  const [now, setNow] = useState(() => Date.now());
  const [ended, setEnded] = useState(false);
  const [said, setSaid] = useState('');

  useEffect(() => {
    if (!capture) return;
    let live = true;
    const tick = async () => {
      setNow(Date.now());
      let got: ScanPoll;
      try {
        got = await captureCalls.poll<ScanPoll>(course, 'scan', capture.id);
      } catch (e) {
        if (live && failureText(e).includes('ended')) setEnded(true);
        return;
      }
      if (!live || !got?.picture || taken.current) return;
      taken.current = true;
      setSaid(translate('phc.here'));
      const time = new Date().toLocaleTimeString(currentLocale(), { hour: '2-digit', minute: '2-digit' });
      try {
        await sheet.placePicture({ dataURL: `data:${got.mime || 'image/jpeg'};base64,${got.picture}`, caption: translate('phc.caption', { time }) });
        close();
      } catch {
        const path = await rescuePhoto(got.picture);
        if (live) setSaid(path ? translate('phc.savedAt', { path }) : translate('phc.lost'));
      }
    };
    const timer = setInterval(() => void tick(), SCAN_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [capture, course, sheet, close]);

  // Reckoned from no earlier than the link's making: the dialog opened before the link was made.
  const left = capture?.until ? minutesLeft(capture.until, Math.max(now, at)) : null;
  return (
    <Dialog title={translate('phc.scan')} className="phc">
      {error ? (
        <ErrorLine>{error}</ErrorLine>
      ) : !capture ? (
        <p role="status">{translate('phc.making')}</p>
      ) : (
        <>
          <QrCode text={capture.url} label={translate('phc.qr')} size={200} />
          <p>{translate('phc.scanNote')}</p>
          <p role="status" data-phc="status">
            {said || (ended || left === 0 ? translate('phc.ended') : translate('phc.waiting', { m: left ?? 10 }))}
          </p>
        </>
      )}
      <DialogFoot>
        <button type="button" className="pane-btn" data-dismiss onClick={close}>
          {translate('phc.cancel')}
        </button>
      </DialogFoot>
    </Dialog>
  );
}

export function FieldKitDialog({ course, sheet, anchorKey, close }: { course: string; sheet: SheetTarget; anchorKey: string; close: () => void }) {
  const { capture, error } = useCapture(course, 'field', () => false);
  const [count, setCount] = useState(0);
  const [ended, setEnded] = useState(false);
  const [said, setSaid] = useState('');

  useEffect(() => {
    if (!capture) return;
    let live = true;
    let busy = false;
    const tick = async () => {
      if (busy) return;
      busy = true;
      try {
        const got = await captureCalls.poll<{ items?: FieldItem[] }>(course, 'field', capture.id);
        const items = Array.isArray(got?.items) ? got.items : [];
        if (!items.length) return;
        try {
          const sizes = await Promise.all(items.map((i) => (i.type === 'voice' ? null : pictureSize(`data:${i.mime ?? 'image/jpeg'};base64,${i.data}`))));
          const laid = layFieldBatch(await sheet.elements(), items, sizes, anchorOf(anchorKey), Date.now());
          await sheet.add(laid.elements, laid.files);
          keepAnchor(anchorKey, laid.anchor);
          if (live) setCount((n) => n + items.length);
        } catch {
          const n = await rescueFieldItems(items);
          void showFolder('lab').catch(() => { /* the rescued items are in the lab folder whether or not it could be shown; the line below says so */ });
          if (live) setSaid(translate('phc.fieldSaved', { n }));
        }
      } catch (e) {
        if (live && failureText(e).includes('ended')) setEnded(true);
      } finally {
        busy = false;
      }
    };
    const timer = setInterval(() => void tick(), FIELD_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [capture, course, sheet, anchorKey]);

  return (
    <Dialog title={translate('phc.field')} className="phc">
      {error ? (
        <ErrorLine>{error}</ErrorLine>
      ) : !capture ? (
        <p role="status">{translate('phc.making')}</p>
      ) : (
        <>
          <QrCode text={capture.url} label={translate('phc.qr')} size={200} />
          <p>{translate('phc.fieldNote')}</p>
          <p>{translate('phc.ethics')}</p>
          <p role="status" data-phc="status">
            {ended ? translate('phc.fieldEnded') : count ? translateCount('phc.arrived', count, { n: count }) : translate('phc.fieldWaiting')}
          </p>
          {said && <ErrorLine>{said}</ErrorLine>}
        </>
      )}
      <DialogFoot>
        <button type="button" className="pane-btn" data-dismiss onClick={close}>
          {translate('phc.fieldClose')}
        </button>
      </DialogFoot>
    </Dialog>
  );
}
