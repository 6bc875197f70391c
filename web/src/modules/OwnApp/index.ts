// The root module of a studio-owned window.
export { OwnApp } from './OwnApp';
