// What the frame asks of the page modules, wired here: only the App loads modules.
import { provideOfficeReader } from '../../frame/timetableAccess';
import { provideParts } from '../../frame/parts';

provideOfficeReader(() => import('../Office/model').then((m) => ({ meRaw: (unit, withTerms) => m.$.meRaw(unit, withTerms), state: (raw) => m.officeState(raw, null).kind })));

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
  LookSheet: () => import('../Looks').then((m) => m.LookSheet),
  ProjectPage: () => import('../Projects').then((m) => m.ProjectPage),
  ProofTermPanels: () => import('../ProofTalks').then((m) => m.ProofTermPanels),
  Reel: () => import('../Reel').then((m) => m.Reel),
  RoomFileNote: () => import('../Reel').then((m) => m.RoomFileNote),
  RoomFileViewer: () => import('../Reel').then((m) => m.RoomFileViewer),
  Shelf: () => import('../Shelf').then((m) => m.Shelf),
  StudentJuryCard: () => import('../Office/juries').then((m) => m.StudentJuryCard),
  OfficeMyWeek: () => import('../Office/more').then((m) => m.MyWeek),
  TeacherProof: () => import('../ProofTalks').then((m) => m.TeacherProof),
  TrailBriefLinks: () => import('../Companion').then((m) => m.TrailBriefLinks),
  VectorEasel: () => import('../Vector').then((m) => m.VectorEasel),
  VersionsScreen: () => import('../Versions').then((m) => m.VersionsScreen),
  WalkView: () => import('../walk').then((m) => m.WalkView),
  WallView: () => import('../walk').then((m) => m.WallView),

});
