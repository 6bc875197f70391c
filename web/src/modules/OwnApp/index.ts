// The root module of a studio-owned window; the panels and what own windows show are frame/panels.
export { OwnApp, reportOwnNote, answerOwnFlush } from './OwnApp';
