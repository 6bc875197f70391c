import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { cpSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

// The whiteboard library draws with its own fonts; the pages may load fonts only from the app, so they travel in
// dist/excalidraw-assets (whiteboard-path.js points the library there). The large CJK hand-writing font stays out.
const whiteboardFonts = {
  name: 'whiteboard-fonts',
  apply: 'build' as const,
  closeBundle() {
    const from = fileURLToPath(new URL('node_modules/@excalidraw/excalidraw/dist/prod/fonts', import.meta.url));
    const to = fileURLToPath(new URL('../dist/excalidraw-assets/fonts', import.meta.url));
    if (existsSync(from)) cpSync(from, to, { recursive: true, filter: (src) => !src.includes('Xiaolai') });
  },
};

// Modules that keep their own chunk (and name) in dist/assets, so that the entry page preloads exactly the
// small set it needs and each screen family loads when first used.
const ownChunks: [RegExp, string][] = [
  [/[\\/]node_modules[\\/](react|react-dom|scheduler)[\\/]/, 'react'],
  [/[\\/]src[\\/]platform[\\/]/, 'platform'],
  // The kit's QR code draws its matrix with qrcode-generator, which goes with the kit rather than the nearest chunk.
  [/[\\/](src[\\/]frame[\\/]kit3|node_modules[\\/]qrcode-generator)[\\/]/, 'kit3'],
  [/[\\/]src[\\/]frame[\\/]apiCore\.ts$/, 'apiCore'],
  [/[\\/]src[\\/]frame[\\/]pending\.ts$/, 'pending'],
  [/[\\/]src[\\/]frame[\\/]dirty\.ts$/, 'dirty'],
  [/[\\/]src[\\/]frame[\\/]day\.ts$/, 'day'],
  [/[\\/]src[\\/]frame[\\/]panelAsk\.ts$/, 'panelAsk'],
  [/[\\/]src[\\/]frame[\\/]Page\.tsx$/, 'Page'],
  [/[\\/]src[\\/]frame[\\/]Looks\.ts$/, 'Looks'],
  // The frame pieces that the shell page and the own windows share: the start routine, the watchdog, the saves and
  // the looks' style sheet.
  [/[\\/]src[\\/]frame[\\/]((start|useLanguage|watchdog|saves)\.ts|Looks\.css)$/, 'watchdog'],
  // The Office's navigation words, at start; its timetable words load with the Office (i18n/lang.ts).
  [/[\\/]src[\\/]i18n[\\/]s5\.ts$/, 's5'],
  [/[\\/]src[\\/]i18n[\\/]jury\.ts$/, 'jury'],
  // The Easel screen and the work helpers (the whiteboard itself loads later, in its own chunk).
  [/[\\/]src[\\/]modules[\\/]Easel[\\/](?!Canvas\.tsx$)/, 'Easel'],
  [/[\\/]src[\\/]modules[\\/]walk[\\/]/, 'walk'],
  // The Office: its logic, and the made-up sample data of development builds.
  [/[\\/]src[\\/]modules[\\/]units[\\/]server\.ts$/, 'server'],
  [/[\\/]src[\\/]modules[\\/]units[\\/]/, 'units'],
];

export default defineConfig({
  plugins: [react(), whiteboardFonts],
  base: '/',
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    sourcemap: false,
    // A font inlined as a data: address would break the pages' font-src 'self'.
    assetsInlineLimit: (file) => (file.endsWith('.woff2') ? false : undefined),
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        codeSplitting: {
          includeDependenciesRecursively: false,
          groups: ownChunks.map(([test, name]) => ({ name, test })),
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['test/**/*.test.ts', 'test/**/*.test.tsx'],
    setupFiles: ['test/setup/words.ts'],
  },
});
