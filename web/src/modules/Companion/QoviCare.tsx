// The companion's care box: where people are, led by the emergency line for acute words.
import { translate } from '../../i18n/lang';

export function QoviCare({ acute = false }: { acute?: boolean }) {
  return (
    <section className="qovi-care" aria-label={translate('qovi.peopleTitle')}>
      <h3>{translate('qovi.peopleTitle')}</h3>
      {acute && (
        <p>
          <strong>{translate('qovi.acuteLead')}</strong>
        </p>
      )}
      <p>{translate('qovi.people')}</p>
    </section>
  );
}
