// The Office catalogue of this language: its parts of the two shared Office catalogue modules.
import { S5_TE } from '../s5';
import { JURY_TE } from '../jury';
import { TIMETABLE_TE } from '../tt';
import { OU_TE, OD_TE } from '../officeUnits';
// Decision trail and AI map
import { TRAIL_MAP_TE } from '../trailMap/te';
import { OM_TE } from '../officeMore';
// My batch, project rounds and committees
import { OB_TE } from '../officeBatch/te';
// Meetings and minutes
import { MT_TE } from '../meetings';

// Juries
import { JR_TE } from '../juries';
// Evidence pack and portfolio
import { EVIDENCE_TE } from '../evidence/te';
import { PORTFOLIO_TE } from '../portfolio/te';
// Proof-of-making talks, course setup, briefs and check-ins
import { PROOF_TE } from '../proofTalks/te';
// Course lists, running courses and My timetable's tabs
import { OL_TE } from '../officeLists';
// School setup, roles' invitations, the acting Head, visiting queries
import { OS_TE } from '../officeSetup';
export const TT_TE: Record<string, string> = { ...S5_TE, ...JURY_TE, ...TIMETABLE_TE, ...OU_TE, ...OD_TE, ...TRAIL_MAP_TE, ...OM_TE, ...OB_TE, ...MT_TE, ...JR_TE, ...EVIDENCE_TE, ...PORTFOLIO_TE, ...PROOF_TE, ...OL_TE, ...OS_TE };
