import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import { importX, createNodeResolver } from 'eslint-plugin-import-x';
import { readdirSync } from 'node:fs';

// The layers of src/, lowest first: each may import only the layers before it. index.tsx, the entry page's
// script, stands above them all.
const LAYERS = ['platform', 'i18n', 'boot', 'frame', 'modules'];
const layerZones = LAYERS.slice(0, -1).map((layer, i) => ({
  target: `src/${layer}`,
  from: [...LAYERS.slice(i + 1).map((above) => `src/${above}`), 'src/index.tsx'],
  message: `${layer}/ stands below ${LAYERS.slice(i + 1).map((above) => `${above}/`).join(', ')} and the entry page's script.`,
}));

// Only the platform adapter talks to the bridge; everyone else goes through platform/index.ts.
const bridgeZone = {
  target: ['src/!(platform)/**', 'src/*.{ts,tsx}', 'test/!(platform)/**', 'test/*.{ts,tsx}'],
  from: 'src/platform/bridge.ts',
  message: 'Only platform/ uses the bridge; import from platform/ instead.',
};

// A page module reaches another one only through that module's entry file.
// The Office is one module whose places load on their own, each from its folder's index.ts.
const ENTRY = ['src/modules/*/index.ts', 'src/modules/*/index.tsx', 'src/modules/Office/*/index.ts'];
const modules = readdirSync(new URL('src/modules', import.meta.url), { withFileTypes: true })
  .filter((d) => d.isDirectory())
  .map((d) => d.name);
const moduleZones = [
  ...modules.map((name) => ({
    target: `src/modules/${name}`,
    from: `src/modules/!(${name})/**`,
    except: ENTRY,
    message: 'Another page module is reached only through its index.ts.',
  })),
  { target: 'src/index.tsx', from: 'src/modules/**', except: ENTRY, message: 'A page module is reached only through its index.ts.' },
];

// The core is reached only through the typed client in frame/core/, one function per command; only its files
// call the platform's invoke, and only apiCore.ts calls the gateway (every page's server call goes through `api()`).
const CORE_CALLERS = ['src/platform/**', 'src/frame/core/**', 'src/frame/apiCore.ts'];
// Still handing the platform's invoke to injected seams; each moves onto the typed client and leaves this list.
const NOT_YET_ON_THE_CLIENT = [
  'src/boot/early.ts',
  'src/boot/reporter.ts',
  'src/frame/Looks.ts',
  'src/frame/aihelp/record.ts',
  'src/frame/bar/shellBar.ts',
  'src/frame/exports.ts',
  'src/frame/menu/appMenu.ts',
  'src/frame/outbox/index.ts',
  'src/frame/plan.ts',
  'src/frame/sheet/useRunner.ts',
  'src/frame/shell.ts',
  'src/frame/start.ts',
  'src/modules/App/useLayout.ts',
  'src/modules/Companion/AiMap.tsx',
  'src/modules/Companion/GrowingPanel.tsx',
  'src/modules/Companion/QoviPage.tsx',
  'src/modules/Companion/TeachingPages.tsx',
  'src/modules/Companion/TrailPages.tsx',
  'src/modules/Companion/WeekView.tsx',
  'src/modules/EvidencePack/EvidencePack.tsx',
  'src/modules/LessonRoom/Lecture.tsx',
  'src/modules/LessonRoom/control.ts',
  'src/modules/LessonRoom/roomProject.ts',
  'src/modules/LessonRoom/roomUser.ts',
  'src/modules/MomentsAndTrash/useRoomMoments.ts',
  'src/modules/Office/board/useOffice.ts',
  'src/modules/OwnApp/OwnApp.tsx',
  'src/modules/Portfolio/Album.tsx',
  'src/modules/Portfolio/Portfolio.tsx',
  'src/modules/Projects/data.ts',
  'src/modules/Reel/roomfile/RoomFileViewer.tsx',
  'src/modules/Shelf/MyDataCopy.tsx',
  'src/modules/Shelf/Shelf.tsx',
  'src/modules/Teaching/Teaching.tsx',
  'src/modules/TeachingNotes/TeachingNotes.tsx',
  'src/modules/ToolRoom/room.ts',
  'src/modules/You/You.tsx',
];
const coreCallRule = {
  files: ['src/**/*.{ts,tsx}'],
  ignores: [...CORE_CALLERS, ...NOT_YET_ON_THE_CLIENT],
  rules: {
    'no-restricted-imports': [
      'error',
      {
        patterns: [
          {
            regex: '(^|/)platform(/index)?$',
            importNames: ['invoke', 'rawInvoke', 'guardedInvoke', 'openUrl'],
            message: 'The core is called through the typed client in frame/core/.',
          },
          { regex: '(^|/)core/call$', message: 'Only the typed client in frame/core/ uses call().' },
          { regex: '(^|/)core/apiClient$', importNames: ['gateway'], message: 'The course server is called through api() in frame/apiCore.ts.' },
        ],
      },
    ],
  },
};

export default tseslint.config(
  { ignores: ['node_modules', 'public'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['src/**/*.{ts,tsx}', 'test/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks, 'import-x': importX },
    settings: { 'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js', '.json'] })] },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
      'no-new-func': 'error',
      'no-eval': 'error',
      'import-x/no-restricted-paths': [
        'error',
        { basePath: import.meta.dirname, zones: [...layerZones, bridgeZone, ...moduleZones] },
      ],
      'no-implied-eval': 'error',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' }],
    },
  },
  coreCallRule,
  { files: ['scripts/**/*.mjs'], languageOptions: { globals: globals.node } },
);
