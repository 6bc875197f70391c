// The course page family: the course page with its outline, credit, publishing, teachers and class code; the course
// papers; the weekly audio overviews; and the students' join box.
import { go } from '../../frame/nav';

export { CoursePageScreen, ClassCodeBox, JoinBox } from './CoursePage';
export { PapersScreen } from './Papers';
export { AudioScreen } from './Audio';
export { audioSummary, papersSummary } from './summaries';

/** Opens a course's page, its papers or its audio overviews. */
export function openCoursePage(slug: string, page?: 'papers' | 'audio'): void {
  go({ kind: 'coursepage', slug, ...(page ? { page } : {}) });
}

// Other parts of the page (and the menu) ask for these screens by event.
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-course-page', (e) => {
    const d = (e as CustomEvent<{ slug?: unknown; page?: unknown }>).detail;
    if (!d || typeof d.slug !== 'string') return;
    openCoursePage(d.slug, d.page === 'papers' || d.page === 'audio' ? d.page : undefined);
  });
}

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    CoursePageModule: typeof import('./index');
    JoinBox: typeof import('./CoursePage').JoinBox;
  }
}
