// The companion's care box: where people are, led by the emergency line for acute words. Teachers' pages give their
// own text of people to talk to, and may lead with a line of their own.
import { translate } from '../../i18n/lang';

export function QoviCare({ acute = false, text = 'qovi.people', lead }: { acute?: boolean; text?: string; lead?: string }) {
  return (
    <section className="qovi-care" aria-label={translate('qovi.peopleTitle')}>
      <h3>{translate('qovi.peopleTitle')}</h3>
      {lead && <p>{translate(lead)}</p>}
      {acute && (
        <p>
          <strong>{translate('qovi.acuteLead')}</strong>
        </p>
      )}
      <p>{translate(text)}</p>
    </section>
  );
}
