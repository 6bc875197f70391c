// Where these screens show a handed-in pack. The evidence pack's own view (with its assessment form) takes this
// place once it exists; until then the pack is named in one line.
import { translate } from '../../i18n/lang';

export function PackLine({ pack, onBack }: { course: string; pack: Record<string, unknown>; onBack?: () => void }) {
  return (
    <section className="pom-pack" data-pack={String(pack.id ?? '')}>
      {onBack && (
        <button type="button" className="page-back" onClick={onBack}>
          ‹ {translate('pom.p.title')}
        </button>
      )}
      <p>{translate('pom.p.named', { title: String(pack.title ?? pack.id ?? '') })}</p>
    </section>
  );
}
