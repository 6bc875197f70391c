// The shell page's sketchbook runner, armed while a person is signed in with the Sketchbook setting on.
import { useEffect } from 'react';
import { easelLoad } from '../core/easel';
import { sketchbookPending, sketchbookPush } from '../core/sketchbook';
import { useStudio } from '../kit3';
import { createRunner } from './runner';
import { renderSheetPicture } from './picture';

let runner: ReturnType<typeof createRunner> | null = null;
function pageRunner() {
  runner ??= createRunner({ core: { sketchbookPending, easelLoad, sketchbookPush }, render: renderSheetPicture });
  return runner;
}

export function useSketchbookRunner(): void {
  const signedIn = useStudio((s) => s.signedIn);
  const sketchOn = useStudio((s) => s.sketchOn);
  useEffect(() => {
    const r = pageRunner();
    r.set({ signedIn, sketchOn });
  }, [signedIn, sketchOn]);
  useEffect(() => {
    const r = pageRunner();
    const online = (e: Event) => r.online((e as CustomEvent<boolean>).detail === true);
    window.addEventListener('kelm-online', online);
    return () => {
      window.removeEventListener('kelm-online', online);
      r.set({ signedIn: false, sketchOn: false });
    };
  }, []);
}
