// What the shell page holds of the Easel until the room screen opens it: the sketchbook runner, and the Easel of
// a room named in the page's address (#easel=<room key>), for the signed-in person.
import { useEffect, useState } from 'react';
import { useStudio } from '../../frame/kit3';
import { useSketchbookRunner } from '../../frame/sheet';
import { Easel } from './Easel';

function roomInAddress(): string | null {
  const m = /^#easel=([A-Za-z0-9-]{1,80})$/.exec(location.hash);
  return m ? m[1]! : null;
}

export function EaselOutlet() {
  useSketchbookRunner();
  const user = useStudio((s) => (s.signedIn ? s.myUser : null));
  const [room, setRoom] = useState(roomInAddress);
  useEffect(() => {
    const changed = () => setRoom(roomInAddress());
    window.addEventListener('hashchange', changed);
    return () => window.removeEventListener('hashchange', changed);
  }, []);
  if (!room || !user) return null;
  const close = () => {
    history.replaceState(null, '', location.pathname + location.search);
    setRoom(null);
  };
  return <Easel user={user} room={room} close={close} />;
}
