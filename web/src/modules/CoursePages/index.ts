// The course site's pages drawn by the studio, and the studio's answer to a site address.
export { CoursePage, followLink, openSiteAddressInStudio, siteDate } from './CoursePages';
