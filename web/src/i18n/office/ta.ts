// The Office catalogue of this language: its parts of the two shared Office catalogue modules.
import { S5_TA } from '../s5';
import { JURY_TA } from '../jury';
import { TIMETABLE_TA } from '../tt';
import { OU_TA, OD_TA } from '../officeUnits';
// Decision trail and AI map
import { TRAIL_MAP_TA } from '../trailMap/ta';
import { OM_TA } from '../officeMore';
// My batch, project rounds and committees
import { OB_TA } from '../officeBatch/ta';
// Meetings and minutes
import { MT_TA } from '../meetings';

// Juries
import { JR_TA } from '../juries';
// Evidence pack and portfolio
import { EVIDENCE_TA } from '../evidence/ta';
import { PORTFOLIO_TA } from '../portfolio/ta';
// Proof-of-making talks, course setup, briefs and check-ins
import { PROOF_TA } from '../proofTalks/ta';
// Course lists, running courses and My timetable's tabs
import { OL_TA } from '../officeLists';
// School setup, roles' invitations, the acting Head, visiting queries
import { OS_TA } from '../officeSetup';
export const TT_TA: Record<string, string> = { ...S5_TA, ...JURY_TA, ...TIMETABLE_TA, ...OU_TA, ...OD_TA, ...TRAIL_MAP_TA, ...OM_TA, ...OB_TA, ...MT_TA, ...JR_TA, ...EVIDENCE_TA, ...PORTFOLIO_TA, ...PROOF_TA, ...OL_TA, ...OS_TA };
