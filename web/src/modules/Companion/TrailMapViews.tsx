// The companion's views of the person's briefs: the decision trail of one brief, and the AI map.
import { useEffect, useState } from 'react';
import { loadProof } from '../LessonRoom';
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
