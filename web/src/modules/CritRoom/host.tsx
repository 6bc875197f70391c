// The crit room drawn while the navigation state holds a crit item, in the panel frame over the view: its controls
// (wider or back to the side, filling the window, a window of its own, close), its width at the side, the notice
// while it is in its own window and its own error boundary. Leaving takes the item out.
import type { ComponentType } from 'react';
import { navStore, useNav } from '../../frame/kit3';
import { PanelFrame, panels, useScreenPanel, windowRequests, type Panels } from '../../frame/panels';
import { CritRoomScreen, type CritItem } from './CritRoomScreen';
import { readCritItem } from './open';

export function CritRoomHost() {
  const item = readCritItem(useNav((s) => s.critOpen));
  if (!item) return null;
  return <CritPanel key={`${item.slug}/${item.id}`} item={item} onLeave={() => navStore.set({ critOpen: null })} />;
}

type RoomProps = { item: CritItem; onLeave: () => void; framed?: boolean };

/** The crit room in its panel frame; `room` is the room's screen (a test gives its own). */
export function CritPanel({ item, onLeave, room: Room = CritRoomScreen, panels: p = panels }: { item: CritItem; onLeave: () => void; room?: ComponentType<RoomProps>; panels?: Panels }) {
  // The panel closed by the panel keys (Ctrl+\) leaves the room as its own ways out do.
  const v = useScreenPanel('crit', item.slug, onLeave, p);
  return (
    <div className="crm-layer" data-shown={v?.shown ?? 'closed'}>
      <PanelFrame
        kind="crit"
        scope={item.slug}
        title={item.title}
        head={item.title ? <h1 className="pframe-title">{item.title}</h1> : undefined}
        className="crm-frame"
        panels={p}
        own={() => windowRequests.crit({ slug: item.slug, courseTitle: item.courseTitle ?? '', title: item.title, date: item.date, time: item.time, kind: item.kind, id: String(item.id) })}
        act={(a) => (a.t === 'close' ? (onLeave(), true) : false)}
      >
        <Room item={item} onLeave={onLeave} framed />
      </PanelFrame>
    </div>
  );
}
