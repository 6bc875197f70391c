// A lesson's video as the course pages show it: its gate, the player once pressed, and the credit line under it.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { Page } from '../../frame/Page';
import { coursePath } from './changes';
import { CreditLine, VideoGate, type GateNews } from './Video';
import { readCredit, type Credit } from './video';
import { ErrorLine } from '../../frame/kit3';

export function LessonVideoScreen({ slug, lesson }: { slug: string; lesson: string }) {
  const [video, setVideo] = useState<{ id: string; title: string } | null>(null);
  const [credit, setCredit] = useState<Credit | null>(null);
  const [failure, setFailure] = useState('');
  const [news, setNews] = useState<GateNews | null>(null);
  useEffect(() => {
    api<{ video?: { id?: string; title?: string }; title?: string }>(coursePath(slug, 'lessons', lesson, 'video')).then(
      (v) => setVideo({ id: v.video?.id ?? '', title: v.video?.title ?? v.title ?? '' }),
      (e) => setFailure(errorText(e)),
    );
    api<{ credit?: unknown }>(coursePath(slug, 'video-credit')).then((r) => setCredit(readCredit(r.credit)), () => setCredit(null));
  }, [slug, lesson]);
  const onNews = useCallback((n: GateNews) => setNews({ ...n }), []);
  return (
    <Page title={video?.title ?? ''}>
      <div data-screen="lesson-video" data-player-state={news?.state ?? undefined} data-player-time={news ? Math.floor(news.t) : undefined}>
        {failure && <ErrorLine>{failure}</ErrorLine>}
        {!video && !failure && <p className="v3-sub">{translate('csx.loading')}</p>}
        {video && <VideoGate videoId={video.id} title={video.title} onNews={onNews} />}
        {video && credit && <CreditLine credit={credit} title={video.title} />}
      </div>
    </Page>
  );
}
