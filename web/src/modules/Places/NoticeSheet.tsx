// The notice sheet: one notice with its body, who posted it, for whom and when, and the way to the Inbox.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { Button, Dialog, DialogFoot, KeyValues } from '../../frame/kit3';
import { go } from '../../frame/nav';
import type { Notice } from './notices';

export function NoticeSheet({ notice, close }: { notice: Notice; close: () => void }) {
  const [body, setBody] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    api<{ body?: unknown }>(`/v1/wire/${encodeURIComponent(notice.slug)}/thing/${encodeURIComponent(String(notice.id))}`).then(
      (r) => live && setBody(typeof r?.body === 'string' ? r.body : ''),
      () => live && setBody(''),
    );
    return () => {
      live = false;
    };
  }, [notice.slug, notice.id]);
  return (
    <Dialog title={notice.title} className="nb-sheet">
      <p className="v3-sub">{translate('nb.sub', { course: notice.courseTitle })}</p>
      {body !== null && <p className="nb-body">{body.trim() ? body : translate('nb.noBody')}</p>}
      <KeyValues
        rows={[
          [translate('nb.from'), notice.by || '—'],
          [translate('nb.for'), translate('nb.forClass', { course: notice.courseTitle })],
          [translate('nb.posted'), notice.updated || '—'],
        ]}
      />
      <DialogFoot>
        <Button kind="quiet" onClick={close}>
          {translate('win.close')}
        </Button>
        <Button kind="primary" onClick={() => (close(), go({ kind: 'wire', slug: notice.slug, thing: notice.id }))}>
          {translate('nb.openInbox')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}
