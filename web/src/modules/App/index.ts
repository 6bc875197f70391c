// The studio window's root module.
// The frame's hooks into the page modules are wired before any screen draws.
import './providers';
export { App, go, prepareApp } from './App';
