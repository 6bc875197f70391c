// The whiteboard itself: the library's canvas, loaded in its own chunk the first time an Easel opens.
import '@excalidraw/excalidraw/index.css';
import { memo, useCallback, useEffect, useMemo, useRef } from 'react';
import { Excalidraw, exportToSvg, getSceneVersion, serializeAsJSON } from '@excalidraw/excalidraw';
import type { ExcalidrawImperativeAPI } from '@excalidraw/excalidraw/types';
import type { Scene } from './scene';

export interface CanvasHandle {
  api: ExcalidrawImperativeAPI;
  /** The scene serialised for the store, with `elements` given (stamped) by the caller. */
  serialise(elements: readonly unknown[]): string;
  /** The selected elements, or all when none is selected, as SVG without the background; null when nothing is drawn. */
  outline(): Promise<string | null>;
}

export interface CanvasProps {
  scene: Scene;
  theme: 'light' | 'dark';
  langCode: string;
  label: string;
  onReady(handle: CanvasHandle): void;
  onChange(version: number, elements: readonly unknown[]): void;
  onLink?(url: string): void;
}

// The drawing is announced as one picture whose shapes the side panel lists; the canvas that takes the pointer is
// kept from assistive technology. The library rebuilds its canvases, so this runs again on every rebuild.
function labelCanvases(root: HTMLElement, label: string): void {
  for (const c of root.querySelectorAll<HTMLCanvasElement>('canvas')) {
    if (c.classList.contains('interactive')) {
      if (c.getAttribute('aria-hidden') !== 'true') c.setAttribute('aria-hidden', 'true');
    } else if (c.getAttribute('aria-label') !== label) {
      c.setAttribute('role', 'img');
      c.setAttribute('aria-label', label);
    }
  }
}

async function outlineOf(api: ExcalidrawImperativeAPI): Promise<string | null> {
  const all = api.getSceneElements();
  const selected = api.getAppState().selectedElementIds;
  const chosen = all.filter((e) => selected[e.id]);
  const elements = chosen.length ? chosen : all;
  if (elements.length === 0) return null;
  const svg = await exportToSvg({ elements, appState: { exportBackground: false }, files: api.getFiles() });
  return new XMLSerializer().serializeToString(svg);
}

// The library calls back after every update of its own; fixed props keep a parent's redraw from starting another.
const UI_OPTIONS = { canvasActions: { loadScene: false, saveToActiveFile: false, toggleTheme: false, export: false as const, saveAsImage: true } };

function Canvas({ scene, theme, langCode, label, onReady, onChange, onLink }: CanvasProps) {
  const box = useRef<HTMLDivElement>(null);
  const calls = useRef({ onReady, onChange, onLink });
  useEffect(() => {
    calls.current = { onReady, onChange, onLink };
  });
  const initialData = useMemo(
    () => ({ elements: scene.elements as never, appState: scene.appState as never, files: scene.files as never, scrollToContent: true }),
    [scene],
  );
  const withApi = useCallback(
    (api: ExcalidrawImperativeAPI) =>
      calls.current.onReady({ api, serialise: (elements) => serializeAsJSON(elements as never, api.getAppState(), api.getFiles(), 'local'), outline: () => outlineOf(api) }),
    [],
  );
  const changed = useCallback((elements: readonly unknown[]) => calls.current.onChange(getSceneVersion(elements as never), elements), []);
  const linkOpen = useCallback((element: { link: string | null }, event: CustomEvent) => {
    event.preventDefault();
    if (element.link && calls.current.onLink) calls.current.onLink(element.link);
  }, []);
  useEffect(() => {
    const root = box.current;
    if (!root) return;
    labelCanvases(root, label);
    const watch = new MutationObserver(() => labelCanvases(root, label));
    watch.observe(root, { childList: true, subtree: true });
    return () => watch.disconnect();
  }, [label]);

  return (
    <div className="easel-canvas" ref={box}>
      <Excalidraw
        initialData={initialData}
        theme={theme}
        langCode={langCode}
        excalidrawAPI={withApi}
        onChange={changed}
        onLinkOpen={linkOpen}
        UIOptions={UI_OPTIONS}
      />
    </div>
  );
}

export default memo(Canvas);
