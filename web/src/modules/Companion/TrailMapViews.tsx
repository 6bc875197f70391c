// The companion's views of the person's briefs: the decision trail of one brief, and the AI map.
import { useEffect, useMemo, useState } from 'react';
import { Page } from '../../frame/Page';
import { useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { inboxBriefs } from './briefs';
import { loadProof } from '../../frame/proof';
import { translate } from '../../i18n/lang';
import { AiMapPage, BriefChooser, type MapBrief } from './AiMap';
import { TrailScreen } from './TrailPages';

export type BriefsKind = 'trail' | 'aimap';

export function BriefsView({ kind, briefs, user }: { kind: BriefsKind; briefs: readonly MapBrief[]; user: string }) {
  const [chosen, setChosen] = useState(0);
  const brief = briefs[chosen] ?? briefs[0];
  const [proof, setProof] = useState<Record<string, boolean>>({});
  const course = brief?.course ?? '';
  useEffect(() => {
    if (!course || course in proof) return;
    let live = true;
    void loadProof(course).then((p) => live && setProof((all) => ({ ...all, [course]: p.student })));
    return () => void (live = false);
  }, [course, proof]);
  if (kind === 'aimap') return <AiMapPage briefs={briefs} />;
  if (!brief) return <p>{translate('map13.noBrief')}</p>;
  return (
    <div className="trail-host">
      <BriefChooser briefs={briefs} value={chosen} set={setChosen} />
      <h2 className="trail-brief">{brief.title}</h2>
      <TrailScreen key={`${brief.course}--${brief.brief}`} course={brief.course} courseTitle={brief.courseTitle} brief={brief.brief} title={brief.title} teacher={false} user={user} usesPack={proof[brief.course] ?? false} companionOn />
    </div>
  );
}

/** The AI map as a place of its own, reached from My studio: the person's briefs, back to My studio. */
export function AiMapScreen() {
  const inbox = useStudio((st) => st.inbox);
  const courseNames = useStudio((st) => st.courseNames);
  const briefs = useMemo(() => inboxBriefs(inbox, courseNames), [inbox, courseNames]);
  return (
    <Page title={translate('map13.title')} sub={translate('map13.hubSub')} back={{ label: translate('pl.studio'), to: { kind: 'place', id: 'studio' } }}>
      <AiMapPage briefs={briefs} toBriefs={() => go({ kind: 'place', id: 'make' })} />
    </Page>
  );
}
