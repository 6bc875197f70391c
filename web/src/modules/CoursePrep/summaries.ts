// What other screens show of a course's design and review, read on their own; null when the read fails.
import { api } from '../../frame/apiCore';
import { designSummaryOf } from './design';
import { coursePath } from './prep';
import { reviewSummaryOf } from './review';

export async function designSummary(slug: string) {
  try {
    return designSummaryOf((await api<{ design?: unknown; sha?: unknown }>(coursePath(slug, 'design'))) ?? {});
  } catch {
    return null;
  }
}

export async function reviewSummary(slug: string) {
  try {
    return reviewSummaryOf((await api(coursePath(slug, 'review'))) ?? {});
  } catch {
    return null;
  }
}
