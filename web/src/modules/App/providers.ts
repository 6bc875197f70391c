// What the frame asks of the page modules, wired here: only the App loads modules.
import { provideOfficeReader } from '../../frame/timetableAccess';
import { provideParts } from '../../frame/parts';
import { provideCritLine } from '../../frame/bar/critLine';
import { useCritLine } from '../CritRoom';

provideOfficeReader(() => import('../Office/model').then((m) => ({ meRaw: (unit, withTerms) => m.$.meRaw(unit, withTerms), state: (raw) => m.officeState(raw, null).kind })));

// The studio bar's crit line follows a crit through the crit room's session.
provideCritLine(useCritLine);

// Each module's screens that another module's screen shows, loaded with their module when first drawn.
provideParts({
  OfficeModelModule: () => import('../Office/model'),
  CoursePageModule: () => import('../CoursePage'),
  CoursePrepModule: () => import('../CoursePrep'),
  OfficeUnitsModule: () => import('../Office/units'),
  PhoneCaptureModule: () => import('../PhoneCapture'),
  ProjectsModule: () => import('../Projects'),
  ProofTalksModule: () => import('../ProofTalks'),
  ReelModule: () => import('../Reel'),
  AiCourseDesignMap: () => import('../Companion').then((m) => m.AiCourseDesignMap),
  BriefTabs: () => import('../Companion').then((m) => m.BriefTabs),
  CompareView: () => import('../Versions').then((m) => m.CompareView),
  EvidencePackView: () => import('../EvidencePack').then((m) => m.EvidencePackView),
  GrowingPage: () => import('../Companion').then((m) => m.GrowingPage),
  HomeFrontRoom: () => import('../Teaching').then((m) => m.HomeFrontRoom),
  JoinBox: () => import('../CoursePage').then((m) => m.JoinBox),
  LabDialog: () => import('../Shelf').then((m) => m.LabDialog),
  MyDataCopy: () => import('../Shelf').then((m) => m.MyDataCopy),
  NoticeStrip: () => import('../Places').then((m) => m.NoticeStrip),
  OnionSkin: () => import('../Reel').then((m) => m.OnionSkin),
  PinDialog: () => import('../Looks').then((m) => m.PinDialog),
  ProjectPage: () => import('../Projects').then((m) => m.ProjectPage),
  ProofTermPanels: () => import('../ProofTalks').then((m) => m.ProofTermPanels),
  Reel: () => import('../Reel').then((m) => m.Reel),
  RoomFileNote: () => import('../Reel').then((m) => m.RoomFileNote),
  RoomFileViewer: () => import('../Reel').then((m) => m.RoomFileViewer),
  Shelf: () => import('../Shelf').then((m) => m.Shelf),
  StudentJuryCard: () => import('../Office/juries').then((m) => m.StudentJuryCard),
  TeacherProof: () => import('../ProofTalks').then((m) => m.TeacherProof),
  TrailBriefLinks: () => import('../Companion').then((m) => m.TrailBriefLinks),
  VectorEasel: () => import('../Vector').then((m) => m.VectorEasel),
  VersionsScreen: () => import('../Versions').then((m) => m.VersionsScreen),
  ActivityBands: () => import('../Activities').then((m) => m.ActivityBands),
  ActivityStart: () => import('../Activities').then((m) => m.ActivityStart),
  AiDeclaration: () => import('../Companion').then((m) => m.AiDeclaration),
  AiLiftPanel: () => import('../Companion').then((m) => m.AiLiftPanel),
  AiSheetView: () => import('../AskPanel').then((m) => m.AiSheetView),
  AskLook: () => import('../Looks').then((m) => m.AskLook),
  AskPanel: () => import('../AskPanel').then((m) => m.AskPanel),
  CalendarPage: () => import('../HomeDesk').then((m) => m.CalendarPage),
  CharretteButton: () => import('../Activities').then((m) => m.CharretteButton),
  CharretteChip: () => import('../Activities').then((m) => m.CharretteChip),
  CharrettePanel: () => import('../Activities').then((m) => m.CharrettePanel),
  Display: () => import('../Display').then((m) => m.Display),
  Easel: () => import('../Easel').then((m) => m.Easel),
  FieldKitDialog: () => import('../PhoneCapture').then((m) => m.FieldKitDialog),
  HomeDeskStrip: () => import('../HomeDesk').then((m) => m.HomeDeskStrip),
  KolamBoard: () => import('../Activities').then((m) => m.KolamBoard),
  LearnerActivities: () => import('../Activities').then((m) => m.LearnerActivities),
  LessonDraft: () => import('../AskPanel').then((m) => m.LessonDraft),
  LiftedDecisions: () => import('../Companion').then((m) => m.LiftedDecisions),
  LockRow: () => import('../lock').then((m) => m.LockRow),
  LookSheet: () => import('../Looks').then((m) => m.LookSheet),
  Markup: () => import('../Markup').then((m) => m.loadMarkup()).then((m) => m.Markup),
  MomentAsk: () => import('../AskPanel').then((m) => m.MomentAsk),
  NotifyChoices: () => import('../notices').then((m) => m.NotifyChoices),
  ScanDialog: () => import('../PhoneCapture').then((m) => m.ScanDialog),
  Servers: () => import('../Servers').then((m) => m.Servers),
  TeachingNotesPage: () => import('../TeachingNotes').then((m) => m.TeachingNotesPage),
  ToolRoomModule: () => import('../ToolRoom'),
  TrailScreen: () => import('../Companion').then((m) => m.TrailScreen),
  UpdateBanner: () => import('../updates').then((m) => m.UpdateBanner),
  UpdatesGroup: () => import('../updates').then((m) => m.UpdatesGroup),
  WalkView: () => import('../walk').then((m) => m.WalkView),
  WallView: () => import('../walk').then((m) => m.WallView),

});
