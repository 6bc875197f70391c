// The AI sheet as the room shows it: the picture the question carried, with the assistant's marks drawn over it and
// their notes listed as plain text. Drawing on it belongs to the Easel; this only shows what the assistant marked.
import { useEffect } from 'react';
import { translate } from '../../i18n/lang';
import type { AiSheet } from './AskPanel';

export interface SheetMark {
  n: number;
  note: string;
  /** x0, y0, x1, y1 in thousandths of the picture's width and height. */
  box: [number, number, number, number];
}

const NOTE_MAX = 300;
const thousandths = (v: number) => Math.min(1000, Math.max(0, v));

/** The marks that can be drawn: a box of four finite numbers (clamped to the picture, corners in order) and a note. */
export function readMarks(marks: readonly unknown[]): SheetMark[] {
  const out: SheetMark[] = [];
  marks.forEach((m, i) => {
    if (!m || typeof m !== 'object') return;
    const r = m as { n?: unknown; note?: unknown; box?: unknown };
    const box = Array.isArray(r.box) ? r.box : [];
    if (box.length !== 4 || !box.every((v) => typeof v === 'number' && Number.isFinite(v))) return;
    const [x0, y0, x1, y1] = (box as number[]).map(thousandths) as [number, number, number, number];
    out.push({
      n: typeof r.n === 'number' && Number.isFinite(r.n) ? r.n : i + 1,
      note: typeof r.note === 'string' ? r.note.trim().slice(0, NOTE_MAX) : '',
      box: [Math.min(x0, x1), Math.min(y0, y1), Math.max(x0, x1), Math.max(y0, y1)],
    });
  });
  return out;
}

/** The assistant's name as the sheet's author carries it ("ai:" and the short name). */
export const sheetAuthorName = (author: string) => author.replace(/^ai:/, '');

function overlay(open: boolean): void {
  window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'ai-sheet', open } }));
}

export function AiSheetView({ sheet, onClose }: { sheet: AiSheet; onClose: () => void }) {
  const marks = readMarks(sheet.marks);
  const title = translate('ask.sheetTitle', { name: sheetAuthorName(sheet.author) });
  // Native panes lie above the page: they step aside while the sheet is shown.
  useEffect(() => {
    overlay(true);
    return () => overlay(false);
  }, []);
  return (
    <div
      className="ai-sheet"
      role="dialog"
      aria-label={title}
      onKeyDown={(e) => {
        if (e.key !== 'Escape') return;
        e.preventDefault();
        onClose();
      }}
    >
      <header className="ask-head">
        <h2>{title}</h2>
        <button type="button" className="pane-btn" autoFocus onClick={onClose}>
          {translate('ask.close')}
        </button>
      </header>
      <div className="ai-sheet-picture">
        <img src={sheet.picture} alt="" />
        <svg viewBox="0 0 1000 1000" preserveAspectRatio="none" aria-hidden="true">
          {marks.map((m, i) => {
            const [x0, y0, x1, y1] = m.box;
            return (
              <g key={i}>
                <ellipse cx={(x0 + x1) / 2} cy={(y0 + y1) / 2} rx={(x1 - x0) / 2 + 8} ry={(y1 - y0) / 2 + 8} />
                <text x={Math.min(x1 + 10, 970)} y={Math.max(y0, 30)}>
                  {m.n}
                </text>
              </g>
            );
          })}
        </svg>
      </div>
      <ol className="ai-sheet-notes">
        {marks.map((m, i) => (
          <li key={i} value={m.n}>
            {m.note}
          </li>
        ))}
      </ol>
    </div>
  );
}
