// The whiteboard itself: the library's canvas, loaded in its own chunk the first time an Easel opens.
import '@excalidraw/excalidraw/index.css';
import { useEffect, useRef } from 'react';
import { Excalidraw, getSceneVersion, serializeAsJSON } from '@excalidraw/excalidraw';
import type { ExcalidrawImperativeAPI } from '@excalidraw/excalidraw/types';
import type { Scene } from './scene';

export interface CanvasHandle {
  api: ExcalidrawImperativeAPI;
  /** The scene serialised for the store, with `elements` given (stamped) by the caller. */
  serialise(elements: readonly unknown[]): string;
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

export default function Canvas({ scene, theme, langCode, label, onReady, onChange, onLink }: CanvasProps) {
  const box = useRef<HTMLDivElement>(null);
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
        initialData={{ elements: scene.elements as never, appState: scene.appState as never, files: scene.files as never, scrollToContent: true }}
        theme={theme}
        langCode={langCode}
        excalidrawAPI={(api) =>
          onReady({
            api,
            serialise: (elements) => serializeAsJSON(elements as never, api.getAppState(), api.getFiles(), 'local'),
          })
        }
        onChange={(elements) => onChange(getSceneVersion(elements), elements)}
        onLinkOpen={(element, event) => {
          event.preventDefault();
          if (element.link && onLink) onLink(element.link);
        }}
        UIOptions={{ canvasActions: { loadScene: false, saveToActiveFile: false, toggleTheme: false, export: false, saveAsImage: true } }}
      />
    </div>
  );
}
