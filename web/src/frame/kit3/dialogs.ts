// The one yes-or-no question of the studio, built straight into the body so any code may ask it.
import { translate } from '../../i18n/lang';

export function confirmDialog(text: string, ok?: string, cancel?: string): Promise<boolean> {
  return new Promise((resolve) => {
    const before = document.activeElement as HTMLElement | null;
    const back = document.createElement('div');
    back.className = 'confirm-back';
    const card = document.createElement('div');
    card.className = 'look-card confirm-card';
    card.setAttribute('role', 'alertdialog');
    card.setAttribute('aria-modal', 'true');
    const titleId = 'confirm-' + Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
    card.setAttribute('aria-labelledby', titleId);
    const head = document.createElement('div');
    head.className = 'dlg-head';
    const h = document.createElement('h2');
    h.className = 'dlg-title';
    h.id = titleId;
    h.textContent = text;
    const x = document.createElement('button');
    x.type = 'button';
    x.className = 'dlg-x';
    x.setAttribute('aria-label', translate('reel.close'));
    x.textContent = '✕';
    head.append(h, x);
    const actions = document.createElement('div');
    actions.className = 'look-actions';
    const no = document.createElement('button');
    no.type = 'button';
    no.className = 'pane-btn';
    no.textContent = cancel ?? translate('common.cancel');
    const yes = document.createElement('button');
    yes.type = 'button';
    yes.className = 'primary';
    yes.textContent = ok ?? translate('common.ok');
    actions.append(no, yes);
    card.append(head, actions);
    back.append(card);

    let done = false;
    const order = [no, yes, x];
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        answer(false);
      } else if (e.key === 'Tab') {
        e.preventDefault();
        e.stopPropagation();
        const i = order.indexOf(document.activeElement as HTMLButtonElement);
        const next = e.shiftKey ? (i <= 0 ? order.length - 1 : i - 1) : (i + 1) % order.length;
        order[next]!.focus();
      }
    };
    const answer = (v: boolean) => {
      if (done) return;
      done = true;
      document.removeEventListener('keydown', onKey, true);
      back.remove();
      if (before && before.isConnected) before.focus();
      resolve(v);
    };
    yes.addEventListener('click', () => answer(true));
    no.addEventListener('click', () => answer(false));
    x.addEventListener('click', () => answer(false));
    back.addEventListener('mousedown', (e) => {
      if (e.target === back) answer(false);
    });
    document.addEventListener('keydown', onKey, true);
    document.body.append(back);
    no.focus();
  });
}
