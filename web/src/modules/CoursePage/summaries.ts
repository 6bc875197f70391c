// The course papers and audio overviews as other screens sum them up; null when the server could not say.
import { currentLanguage } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { audioSummaryOf } from './audio';
import { coursePath } from './changes';
import { papersSummaryOf } from './papers';

export const papersSummary = (slug: string) =>
  api<Parameters<typeof papersSummaryOf>[0]>(`${coursePath(slug, 'papers')}?lang=${encodeURIComponent(currentLanguage())}`).then(papersSummaryOf, () => null);

export const audioSummary = (slug: string) => api<Parameters<typeof audioSummaryOf>[0]>(coursePath(slug, 'audio')).then(audioSummaryOf, () => null);
