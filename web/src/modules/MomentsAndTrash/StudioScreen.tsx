// The studio pages as the shell routes them: their moves go through the page's navigation.
import { go } from '../../frame/nav';
import { openMoment, takeIntoEasel } from '../../frame/caught/open';
import { StudioMomentPages, type StudioPage } from './StudioMomentPages';

const PAGES: StudioPage[] = ['moments', 'sets', 'trash'];

export function StudioScreen({ page }: { page: unknown }) {
  const shown = PAGES.includes(page as StudioPage) ? (page as StudioPage) : 'moments';
  return (
    <StudioMomentPages
      page={shown}
      setPage={(p) => go({ kind: 'studio', page: p })}
      back={() => go({ kind: 'place', id: 'studio' })}
      open={openMoment}
      take={(room) => takeIntoEasel(room)}
    />
  );
}
