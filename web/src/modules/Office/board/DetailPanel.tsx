// The inspector beside the place: an offering, the proposal in hand, a draft, a person, a room, a request or note,
// the answer to a typed command, or the start of the next term. Each is drawn by its own file (InspectCourse.tsx,
// InspectDrafts.tsx, InspectPlaces.tsx, InspectAnswer.tsx, InspectRoll.tsx); their rules are inspectorModel.ts.
import { translate } from '../../../i18n/lang';
import type { CommandAnswer } from '../model';
import { AnswerView } from './InspectAnswer';
import { DraftView, PropView } from './InspectDrafts';
import { OffView } from './InspectCourse';
import { PersonView, ReqView, RoomView } from './InspectPlaces';
import { RollView } from './InspectRoll';
import type { C } from './useOffice';

export function Inspector({ c }: { c: C }) {
  const s = c.snapshot;
  const insp = s?.insp;
  if (!s || !insp) return null;
  let body = null;
  if (insp.kind === 'off') {
    const o = s.model.byId.get(insp.id) ?? s.data.offById.get(insp.id);
    body = o ? <OffView c={c} o={o} /> : null;
  } else if (insp.kind === 'prop') body = <PropView c={c} />;
  else if (insp.kind === 'draft') body = <DraftView c={c} k={insp.k} />;
  else if (insp.kind === 'person') body = <PersonView c={c} name={insp.name} />;
  else if (insp.kind === 'room') body = <RoomView c={c} room={insp.code} />;
  else if (insp.kind === 'req') body = <ReqView c={c} id={insp.id} />;
  else if (insp.kind === 'answer') body = <AnswerView c={c} q={insp.q} res={insp.res as CommandAnswer} />;
  else if (insp.kind === 'roll') body = <RollView c={c} />;
  if (!body) return null;
  return (
    <aside className="tt-insp" aria-label={translate('tt.in.label')} data-insp={insp.kind}>
      <button type="button" className="pane-btn tt-close" aria-label={translate('common.closeYes')} onClick={() => c.setInsp(null)}>
        ×
      </button>
      {body}
    </aside>
  );
}
