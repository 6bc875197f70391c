// Screens and helpers that one page module shows or uses inside another's screen. A module declares what it offers
// here (by adding to `Parts` beside its entry); the App, which alone imports modules, gives the loader of each, and
// the compiler refuses an App that leaves one out. The part loads when first drawn or called, as a lazy import would.
import { createElement, lazy, Suspense, type ComponentProps, type ComponentType, type LazyExoticComponent, type ReactElement } from 'react';

// Filled in by the modules' declarations.
// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface Parts {}

export type PartLoaders = { [K in keyof Parts]: () => Promise<Parts[K]> };

let loaders: PartLoaders | null = null;

/** Called once by the App (and the own windows' root) before any screen draws. */
export function provideParts(given: PartLoaders): void {
  loaders = given;
}

/** Loads a part of another module. */
export function loadPart<K extends keyof Parts>(name: K): Promise<Parts[K]> {
  if (!loaders) return Promise.reject(new Error(`No loader for ${String(name)}`));
  return loaders[name]();
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Screen = ComponentType<any>;
type ScreenParts = { [K in keyof Parts]: Parts[K] extends Screen ? K : never }[keyof Parts];

/** A screen of another module, drawn inside the caller's Suspense once it has loaded. */
export function lazyPart<K extends ScreenParts>(name: K): LazyExoticComponent<Extract<Parts[K], Screen>> {
  return lazy(() => loadPart(name).then((screen) => ({ default: screen as Extract<Parts[K], Screen> })));
}

/** A screen of another module drawn where it stands, inside its own Suspense: nothing until it has loaded. */
export function partView<K extends ScreenParts>(name: K): (props: ComponentProps<Extract<Parts[K], Screen>>) => ReactElement {
  const Part: Screen = lazyPart(name);
  return function PartView(props) {
    return createElement(Suspense, { fallback: null }, createElement(Part, props));
  };
}
