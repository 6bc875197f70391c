// The studio window's root module.
export { App, go } from './App';
// The process reel and the onion skin of a course room.
export { Reel, OnionSkin, type ReelProps, type OnionProps } from './reel/Reel';
