// The crit room in a window of its own; leaving the room closes the window.
import { translate } from '../../i18n/lang';
import type { OwnScreenProps } from '../../frame/panels';
import { CritRoomScreen } from './CritRoomScreen';
import { readCritItem } from './open';

export function CritWindow({ q, close }: OwnScreenProps) {
  const item = readCritItem({ slug: q('slug'), courseTitle: q('courseTitle'), title: q('title'), date: q('date'), time: q('time'), kind: q('kind'), id: q('id') });
  if (!item) return <p className="app-line">{translate('own.unknown')}</p>;
  return <CritRoomScreen key={`${item.slug}/${item.id}`} item={item} onLeave={close} />;
}
