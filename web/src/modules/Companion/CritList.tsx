// The crits on offer: a shortlist on the week page, the full list under "Feedback pages".
import { currentLocale, translate } from '../../i18n/lang';
import { critListShown, type CritOffer } from './crit';
import { dateFormat } from './dates';
import { readDay } from './weeks';

function critDate(date: string): string {
  const d = readDay(date);
  return d ? dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', timeZone: 'UTC' }).format(d) : date;
}

export function CritList(props: { offers: readonly CritOffer[]; all?: boolean; open: (key: string) => void; dismiss?: (key: string) => void }) {
  const shown = critListShown(props.offers, props.all === true);
  const list = (
    <ul className="qovi-crits">
      {shown.map(({ crit, after, cancelled }) => (
        <li key={crit.key} className="qovi-crit">
          <strong>{translate(cancelled ? 'rg16.critCancelled' : after ? 'crit.after' : 'crit.ready', { crit: crit.title })}</strong>
          <span className="set-note">
            {' '}
            {crit.courseTitle} · {critDate(crit.date)}
            {crit.time ? ` ${crit.time}` : ''}
            {cancelled ? ` · ${translate('rg16.critCancelledSub')}` : ''}
          </span>{' '}
          {cancelled ? (
            props.dismiss ? (
              <button type="button" className="link-btn" onClick={() => props.dismiss!(crit.key)}>
                {translate('rg16.critDismiss')}
              </button>
            ) : null
          ) : (
            <button type="button" className="link-btn" onClick={() => props.open(crit.key)}>
              {translate('crit.open')}
            </button>
          )}
        </li>
      ))}
    </ul>
  );
  if (!props.all) return shown.length ? list : null;
  return (
    <section className="qovi-section" aria-label={translate('qovi.crits')}>
      <h2>{translate('qovi.crits')}</h2>
      <p className="set-note">{translate('crit.listSub')}</p>
      {shown.length ? list : <p>{translate('crit.none')}</p>}
    </section>
  );
}
