// The crit room drawn while the navigation state holds a crit item; leaving takes it out.
import { navStore, useNav } from '../../frame/kit3';
import { CritRoomScreen } from './CritRoomScreen';
import { readCritItem } from './open';

export function CritRoomHost() {
  const item = readCritItem(useNav((s) => s.critOpen));
  if (!item) return null;
  return <CritRoomScreen key={`${item.slug}/${item.id}`} item={item} onLeave={() => navStore.set({ critOpen: null })} />;
}
