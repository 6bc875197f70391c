// The studio window's root module.
export { App, go } from './App';
