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

// Page modules import only frame/, i18n/ and boot/: a screen reaches another through go(), the page events the frame
// defines, or the parts the frame declares (frame/parts.ts), which the App loads for it. Only the roots, the studio
// window's App and the own windows' OwnApp, import modules, and only through a module's entry file (the Office's places
// each have their own; the App's wiring of the frame, providers.ts, is the entry the own windows share).
const ROOTS = ['App', 'OwnApp'];
const ENTRY = ['src/modules/*/index.ts', 'src/modules/*/index.tsx', 'src/modules/Office/*/index.ts', 'src/modules/App/providers.{ts,tsx}'];
// Imports between modules still to be taken apart, by importer; the list only shrinks. `node scripts/module-graph.mjs`
// prints the figures and `--list` the lines.
const STILL_IMPORTS = {
  Activities: ['Looks'],
  CritRoom: ['walk'],
  Easel: ['Activities', 'AskPanel', 'Looks', 'Vector'],
  EvidencePack: ['Companion'],
  Home: ['HomeDesk', 'Reel', 'updates'],
  LessonRoom: ['Activities', 'AskPanel', 'Easel', 'Markup', 'MomentsAndTrash', 'Reel'],
  Library: ['ToolRoom'],
  Markup: ['Activities', 'AskPanel', 'Looks'],
  MomentsAndTrash: ['AskPanel'],
  Places: ['Activities', 'Looks', 'PhoneCapture', 'walk'],
  Portfolio: ['Companion', 'EvidencePack', 'Looks', 'Versions'],
  Projects: ['Versions'],
  Reel: ['Shelf', 'Versions'],
  Shelf: ['TeachingNotes'],
  StudioBar: ['CritRoom'],
  Teaching: ['TeachingNotes'],
  Wire: ['Teaching'],
  You: ['Display', 'Servers', 'lock', 'notices', 'updates'],
  lock: ['notices'],
  walk: ['Looks'],
};
const modules = readdirSync(new URL('src/modules', import.meta.url), { withFileTypes: true })
  .filter((d) => d.isDirectory())
  .map((d) => d.name);
const moduleZones = [
  ...modules.map((name) =>
    ROOTS.includes(name)
      ? { target: `src/modules/${name}`, from: `src/modules/!(${name})/**`, except: ENTRY, message: 'A root reaches a page module only through its entry file.' }
      : {
          target: `src/modules/${name}`,
          from: `src/modules/!(${name})/**`,
          except: (STILL_IMPORTS[name] ?? []).map((to) => `src/modules/${to}/index.{ts,tsx}`),
          message: 'A page module imports only frame/, i18n/ and boot/; another screen is reached through go(), page events or frame/parts.',
        },
  ),
  { target: 'src/index.tsx', from: 'src/modules/**', except: ENTRY, message: 'A page module is reached only through its entry file.' },
];

// The core is reached only through the typed client in frame/core/, one function per command; only its files
// call the platform's invoke, and only apiCore.ts calls the gateway (every page's server call goes through `api()`).
const CORE_CALLERS = ['src/platform/**', 'src/frame/core/**', 'src/frame/apiCore.ts'];
const coreCallRule = {
  files: ['src/**/*.{ts,tsx}'],
  ignores: CORE_CALLERS,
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

// A failure handed to an empty handler says why it does not matter, in a comment inside the handler; one that
// matters is reported or shown instead.
const catchSaysWhy = {
  meta: { type: 'suggestion', messages: { silent: 'Say in the handler why this failure does not matter, or report it.' } },
  create(context) {
    const silent = (fn) =>
      fn &&
      (fn.type === 'ArrowFunctionExpression' || fn.type === 'FunctionExpression') &&
      fn.body.type === 'BlockStatement' &&
      fn.body.body.length === 0 &&
      context.sourceCode.getCommentsInside(fn.body).length === 0;
    return {
      CallExpression(node) {
        const name = node.callee.type === 'MemberExpression' ? node.callee.property.name : null;
        const handler = name === 'catch' ? node.arguments[0] : name === 'then' ? node.arguments[1] : null;
        if (silent(handler)) context.report({ node: handler, messageId: 'silent' });
      },
    };
  },
};


export default tseslint.config(
  { ignores: ['node_modules', 'public'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['src/**/*.{ts,tsx}', 'test/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks, 'import-x': importX, kelm: { rules: { 'catch-says-why': catchSaysWhy } } },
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
      'no-restricted-syntax': [
        'error',
        {
          selector: "JSXOpeningElement[name.name='p'] > JSXAttribute[name.name='role'][value.value='alert']",
          message: 'A failure is shown through ErrorLine (frame/kit3), the one error line of the page.',
        },
      ],
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' }],
    },
  },
  coreCallRule,
  { files: ['src/**/*.{ts,tsx}'], rules: { 'kelm/catch-says-why': 'error' } },
  // The one error line itself, and the crash boundary, which stands below the kit.
  { files: ['src/frame/kit3/parts.tsx', 'src/boot/CrashBoundary.tsx'], rules: { 'no-restricted-syntax': 'off' } },
  { files: ['scripts/**/*.mjs'], languageOptions: { globals: globals.node } },
);
