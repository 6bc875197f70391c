export { startPlanner, readChoices, storeChoices, type Planner, type PlannerInputs } from './planner';
export { planNotices, noticeHash, clock12, type Target, type DateItem, type InboxItem } from './plan';
export { NotifyChoices } from './Choices';
export { notificationsOffKey, thisPlatform, type Platform } from './words';
export { PageServices, openTarget } from './PageServices';
