// The Office catalogue of this language: its parts of the two shared Office catalogue modules.
import { S5_HI } from '../s5';
import { JURY_HI } from '../jury';
import { TIMETABLE_HI } from '../tt';
import { OU_HI, OD_HI } from '../officeUnits';
// Decision trail and AI map
import { TRAIL_MAP_HI } from '../trailMap/hi';
import { OM_HI } from '../officeMore';
// My batch, project rounds and committees
import { OB_HI } from '../officeBatch/hi';
// Meetings and minutes
import { MT_HI } from '../meetings';

// Juries
import { JR_HI } from '../juries';
// Evidence pack and portfolio
import { EVIDENCE_HI } from '../evidence/hi';
import { PORTFOLIO_HI } from '../portfolio/hi';
// Proof-of-making talks, course setup, briefs and check-ins
import { PROOF_HI } from '../proofTalks/hi';
// Course lists, running courses and My timetable's tabs
import { OL_HI } from '../officeLists';
// School setup, roles' invitations, the acting Head, visiting queries
import { OS_HI } from '../officeSetup';
export const TT_HI: Record<string, string> = { ...S5_HI, ...JURY_HI, ...TIMETABLE_HI, ...OU_HI, ...OD_HI, ...TRAIL_MAP_HI, ...OM_HI, ...OB_HI, ...MT_HI, ...JR_HI, ...EVIDENCE_HI, ...PORTFOLIO_HI, ...PROOF_HI, ...OL_HI, ...OS_HI };
