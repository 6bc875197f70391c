// What Live opens in a layer over the page: a pin's look sheet, a look, a studio walk or a class wall, each with
// the way back to Live.
import { useEffect, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import type { Pin, WallCourse } from '../../frame/pins';
import { partView } from '../../frame/parts';

const WallView = partView('WallView');
const WalkView = partView('WalkView');
const LookSheet = partView('LookSheet');

export interface Look {
  owner?: string;
  course?: string;
  id?: string;
  question?: string;
  byName?: string;
  asked?: string[];
  at?: number;
  replies?: number;
  closed?: boolean;
}

export type Layer = { kind: 'pin'; pin: Pin } | { kind: 'look'; look: Look; mine: boolean } | { kind: 'walk'; course: WallCourse } | { kind: 'wall'; course: WallCourse };

/** The marks line of a pin: the teachers' markup sheets, or none yet. */
export function marksLine(p: Pin): string {
  return p.marks === 1 ? translate('pin.markOne') : p.marks > 1 ? translate('pin.marks', { n: p.marks }) : translate('lv.notYet');
}

export function LiveLayer({ layer, picture, close }: { layer: Layer; picture?: string; close: () => void }) {
  // The walk and the wall are screens of their own, reading the course's pins from the server.
  if (layer.kind === 'walk') return <WalkView course={layer.course.slug} courseTitle={layer.course.title} close={close} />;
  if (layer.kind === 'wall') return <WallView course={layer.course.slug} courseTitle={layer.course.title} close={close} />;
  // A pin, or a look that names its course, opens as its look sheet; an older look without one keeps its summary.
  const ref = layer.kind === 'pin' ? layer.pin : layer.look;
  if (ref.owner && ref.course && ref.id)
    return (
      <section className="pl-layer v3-page" role="region" aria-label={layer.kind === 'pin' ? layer.pin.title : (layer.look.question ?? '').split('\n')[0]}>
        <LookSheet kind={layer.kind} owner={ref.owner} course={ref.course} id={ref.id} close={close} />
      </section>
    );
  return <SheetLayer layer={layer} picture={picture} close={close} />;
}

function SheetLayer({ layer, picture, close }: { layer: Exclude<Layer, { kind: 'walk' | 'wall' }>; picture?: string; close: () => void }) {
  // The pin's picture is asked by the page; until it comes the layer says it is opening.
  const [waited, setWaited] = useState(false);
  useEffect(() => {
    const t = setTimeout(() => setWaited(true), 4000);
    return () => clearTimeout(t);
  }, []);
  const title = layer.kind === 'pin' ? layer.pin.title : (layer.look.question ?? '').split('\n')[0];
  return (
    <section className="pl-layer v3-page" role="region" aria-label={title} onKeyDown={(e) => e.key === 'Escape' && close()}>
      <button type="button" className="link" onClick={close} autoFocus>
        ‹ {translate('pl.live')}
      </button>
      <h1>{title}</h1>
      {layer.kind === 'pin' && (
        <>
          {picture === undefined && !waited ? <p role="status">{translate('look.opening')}</p> : picture ? <img className="pl-layer-pic" src={picture} alt="" /> : null}
          <p>{marksLine(layer.pin)}</p>
          {layer.pin.talkAt && <p>{translate('live8.pin.talk', { when: layer.pin.talkAt })}</p>}
          {layer.pin.brief && <p>{layer.pin.brief.title}</p>}
        </>
      )}
      {layer.kind === 'look' && (
        <>
          <p className="pl-layer-q">{layer.look.question ?? ''}</p>
          <p>
            {[
              layer.mine ? translate('look.to', { names: (layer.look.asked ?? []).join(', ') }) : translate('look.from', { name: layer.look.byName ?? '' }),
              layer.look.replies ? translateCount('look.replies', layer.look.replies, { n: layer.look.replies }) : translate('look.noReplies'),
              layer.look.closed ? translate('look.closed') : '',
            ]
              .filter(Boolean)
              .join(' · ')}
          </p>
        </>
      )}
    </section>
  );
}
