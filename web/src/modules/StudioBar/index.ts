// The studio bar's view for the shell page; its contract, for every screen, is frame/bar.
export { StudioBar } from './StudioBar';
