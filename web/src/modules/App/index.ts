// The studio window's root module.
export { App, go, prepareApp } from './App';
