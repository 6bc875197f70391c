// The mark a board block carries while its course waits for the committee's approval.
import { translate } from '../../../i18n/lang';
import { newCourseMark } from './exams';

export function NewCourseMark({ approvals, off }: { approvals: unknown[]; off: string }) {
  const m = newCourseMark(approvals, off);
  if (!m) return null;
  return (
    <span className={`om-ncmark${m.bad ? ' is-bad' : ''}`} data-newcourse={m.bad ? 'bad' : 'pending'} title={translate(m.key)}>
      {' '}
      {translate(m.bad ? 'om.nc.markBad' : 'om.nc.mark')}
    </span>
  );
}
