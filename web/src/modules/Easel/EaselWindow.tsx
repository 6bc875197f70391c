// The Easel in a window of its own: the sheet of the course (or of one idea) that the room's Easel showed.
import { translate } from '../../i18n/lang';
import { isWebAddress } from '../../platform';
import { openUrl } from '../../frame/core/window';
import { ownEaselRoom, type OwnScreenProps } from '../../frame/panels';
import { Easel } from './Easel';

export function EaselWindow({ q, close }: OwnScreenProps) {
  const course = q('course');
  const user = q('user');
  if (!course || !user) return <p className="app-line">{translate('own.unknown')}</p>;
  const room = ownEaselRoom(new URLSearchParams({ course, id: q('id') }));
  return (
    <Easel
      key={`${user}/${room}`}
      user={user}
      room={room}
      course={{ slug: course, title: q('title') || course }}
      teaches={q('teaching') === '1'}
      openLink={(url) => isWebAddress(url) && void openUrl(url).catch(() => { /* the browser shows its own failure */ })}
      close={close}
    />
  );
}
