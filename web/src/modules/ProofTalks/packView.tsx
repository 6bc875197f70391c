// Where these screens show a handed-in pack: the evidence pack's own view with its assessment form, loaded with the
// pack's code when a pack is first opened.
import { Suspense } from 'react';
import { translate } from '../../i18n/lang';
import { Loading } from '../../frame/kit3';
import { lazyPart } from '../../frame/parts';

const PackView = lazyPart('EvidencePackView');

export function PackLine({ course, pack, onBack }: { course: string; pack: Record<string, unknown>; onBack?: () => void }) {
  return (
    <section className="pom-pack" data-pack={String(pack.id ?? '')}>
      {onBack && (
        <button type="button" className="page-back" onClick={onBack}>
          ‹ {translate('pom.p.title')}
        </button>
      )}
      <Suspense fallback={<Loading />}>
        <PackView course={course} pack={String(pack.id ?? '')} />
      </Suspense>
    </section>
  );
}
