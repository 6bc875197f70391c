// The studio's shared kit: stores, local keys and the person reset, dialogs, menus and page parts.
import './kit3.css';
export * from './stores';
export * from './localKeys';
export * from './dialogs';
export * from './parts';
export * from './choices';
export * from './blocks';
export * from './layers';
export * from './teach';
