// What shows instead of sending words about feelings: not sent, where to find people, the emergency line first
// for words about ending one's life.
import { translate } from '../../i18n/lang';

export function CareNotice({ care, onClose, closeLabel }: { care: 'acute' | 'distress'; onClose?: () => void; closeLabel?: string }) {
  return (
    <div className="sbar-answer is-care" role="region" aria-label={translate('sbar.care.head')}>
      <strong>{translate('sbar.care.head')}</strong>
      {care === 'acute' && (
        <p>
          <b>{translate('sbar.care.acute')}</b> {translate('care.emergency')}
        </p>
      )}
      <p>{translate('sbar.care.lead')}</p>
      <p>{translate('sbar.care.needPerson')}</p>
      <p>{translate('sbar.care.people')}</p>
      <p>{translate('care.asWork')}</p>
      {onClose && (
        <button type="button" className="pane-btn" onClick={onClose}>
          {closeLabel ?? translate('sbar.insp.close')}
        </button>
      )}
    </div>
  );
}
