// The undo service's toast, placed once by the shell page.
import { useEffect, useState, type CSSProperties } from 'react';
import './undo.css';
import { translate } from '../../i18n/lang';
import { useStore } from '../kit3';
import { toastStore, undo } from './undo';

// The studio bar marks itself with this attribute; while it is on screen the toast stands centred over it.
const BAR = '[data-studio-bar]';

function barCentre(): number | null {
  const bar = document.querySelector(BAR);
  if (!bar) return null;
  const r = bar.getBoundingClientRect();
  return r.width > 0 ? r.left + r.width / 2 : null;
}

export function UndoToast() {
  const toast = useStore(toastStore, (s) => s.toast);
  const [centre, setCentre] = useState<number | null>(null);
  useEffect(() => {
    if (!toast) return;
    const measure = () => setCentre(barCentre());
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [toast]);
  if (!toast) return null;
  const style: CSSProperties | undefined = centre === null ? undefined : { left: centre, transform: 'translateX(-50%)' };
  return (
    <div className="undo-toast" role={toast.error ? 'alert' : 'status'} style={style}>
      <span>{toast.text}</span>
      {toast.undo && (
        <button type="button" onClick={() => void undo()}>
          {translate('hd.undo')}
        </button>
      )}
    </div>
  );
}
