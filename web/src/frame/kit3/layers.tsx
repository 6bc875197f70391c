// Work on the wall and the layers of a drawing.
import type { ReactNode } from 'react';
import { translate } from '../../i18n/lang';
import { OpenCard } from './cards';

function EyeFace({ open }: { open: boolean }) {
  return (
    <svg width={16} height={16} viewBox="0 0 24 24" aria-hidden="true" focusable="false" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round">
      <path d="M2 12s3.5-6 10-6 10 6 10 6-3.5 6-10 6S2 12 2 12z" />
      {open ? <circle cx="12" cy="12" r="2.5" /> : <path d="M4 4l16 16" />}
    </svg>
  );
}

interface LayerProps {
  name: string;
  shown: boolean;
  onShow: (shown: boolean) => void;
  chosen?: boolean;
  onChoose?: () => void;
}

/** A layer's row: its show toggle (face given by the kind of layer) and its name, a button when it can be chosen. */
function Layer({ name, shown, onShow, chosen, onChoose, className, face, state }: LayerProps & { className: string; face: ReactNode; state?: string }) {
  return (
    <div className={`${className}${chosen ? ' is-chosen' : ''}${shown ? '' : ' is-hidden'}`}>
      <button type="button" className="v3-eye" aria-pressed={shown} aria-label={translate('v3.layerShow', { name })} onClick={() => onShow(!shown)}>
        {face}
      </button>
      {onChoose ? (
        <button type="button" className="v3-lyr-n" aria-pressed={chosen === true} onClick={onChoose}>
          {name}
        </button>
      ) : (
        <span className="v3-lyr-n">{name}</span>
      )}
      {state && <span className="vh">{state}</span>}
    </div>
  );
}

export function LayerRow(props: LayerProps) {
  return <Layer {...props} className="v3-lyr" face={<EyeFace open={props.shown} />} />;
}

/** A trace layer: ● shown, ○ hidden, ✎ the one being drawn on. */
export function TraceLayer({ drawing, ...props }: LayerProps & { drawing?: boolean }) {
  const mark = drawing ? '✎' : props.shown ? '●' : '○';
  const state = translate(drawing ? 'v3.traceEdit' : props.shown ? 'v3.traceOn' : 'v3.traceOff');
  return <Layer {...props} className="v3-lyr v3-trace" face={<span aria-hidden="true">{mark}</span>} state={state} />;
}

/** A piece of work pinned to the class wall: its picture (or its hue), title and maker. */
export function WallCard({ title, by, picture, hue, onOpen }: { title: string; by?: string; picture?: string; hue?: number; onOpen?: () => void }) {
  return (
    <OpenCard className="v3-wallcard" onOpen={onOpen}>
      <span className="v3-wallcard-pic" style={hue === undefined ? undefined : ({ '--cv': hue } as React.CSSProperties)}>
        {picture && <img src={picture} alt="" loading="lazy" />}
      </span>
      <span className="v3-wallcard-t">{title}</span>
      {by && <span className="v3-wallcard-by">{by}</span>}
    </OpenCard>
  );
}
