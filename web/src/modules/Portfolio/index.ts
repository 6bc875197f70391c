// The portfolio of a course and the handover queue that brings the brief album's takes to it.
import { go } from '../../frame/nav';
export { Portfolio, type PortfolioProps } from './Portfolio';
export type { BriefAlbumProps } from './Album';
/** The brief album in a chunk of its own: it brings the trail, the evidence pack and the wire with it. */
export const loadAlbum = () => import('./Album');
export * from './album';
export { handToPortfolio, takeHanded, clearHandover, type HandedTake } from './queue';
export * from './portfolio';

// Other parts of the page open a course's portfolio over the shell by event.
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-portfolio', (e) => {
    const d = (e as CustomEvent<{ slug?: unknown }>).detail;
    if (d && typeof d.slug === 'string' && d.slug) go({ kind: 'portfolio', slug: d.slug });
  });
}
