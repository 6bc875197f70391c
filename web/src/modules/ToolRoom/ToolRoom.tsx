// The room of a course tool or a Library package: a thin strip over the slot that the tool's own view covers.
import { useEffect, useMemo, useRef, type ReactNode, type Ref } from 'react';
import { isWebAddress } from '../../platform';
import { languageOptions, translate } from '../../i18n/lang';
import { Loading, MoreMenu, type View } from '../../frame/kit3';
import { shellHooks } from '../../frame/shell';
import { openPanelWindow, windowRequests } from '../../frame/panels';
import { createLeaver, leaveRoom, libraryItem, openPackage, packageNote, roomName, stateLine, stripMenu, toolNav, leavePackage, type Service } from './room';
import './toolroom.css';

export interface ToolRoomProps {
  /** The environment's service in front, or none for a package. */
  tool: Service | null;
  view: View;
  /** The Library listing. */
  lib: unknown;
  /** The environment's id. */
  env: string;
  /** The page's language. */
  lang: string;
  signedIn: boolean;
  /** The slot the tool's view lies over; the frame reports its rectangle. */
  slotRef?: Ref<HTMLDivElement>;
  /** Told when the strip's menu opens and closes, so that the tool's view gives way to a picture of it. */
  onMenuOpen?: (open: boolean) => void;
  /** The studio bar in its tool form. */
  bar?: ReactNode;
  /** Makes the tool the studio bar's explicit context while it is shown; null removes it. */
  barContext?: (toolId: string | null) => void;
}

export function ToolRoom({ tool, view, lib, env, lang, signedIn, slotRef, onMenuOpen, bar, barContext }: ToolRoomProps) {
  const isPkg = view.kind === 'pkg';
  const id = typeof view.id === 'string' ? view.id : '';
  const name = roomName(view, tool, lib);
  const leaver = useRef(createLeaver());
  const current = useRef(view);
  current.current = view;
  const leave = () => void leaver.current(current.current);

  const toolId = isPkg ? null : (tool?.id ?? null);
  useEffect(() => {
    if (!toolId || !barContext) return;
    barContext(toolId);
    return () => barContext(null);
  }, [toolId, barContext]);

  // Keys and menu commands that leave a package (Escape, Alt+Up, Find) reach it through the shell's hook.
  useEffect(() => {
    if (!isPkg) return;
    shellHooks.closePackage = () => {
      void leaver.current(current.current);
      return true;
    };
    return () => {
      shellHooks.closePackage = () => false;
    };
  }, [isPkg]);

  return (
    <section className={`v3 v3room is-tool${isPkg ? ' is-pkg' : ''}`} aria-label={name}>
      <div className="v3room-strip">
        <div className="v3room-name">
          <h1>{name}</h1>
          {tool && !isPkg && <p className="v3room-state">{stateLine(tool)}</p>}
        </div>
        <button type="button" className="v3room-down" onClick={leave}>
          {translate('rm.downTool')}
        </button>
        {tool && !isPkg && <ToolControls tool={tool} name={name} onMenuOpen={onMenuOpen} />}
      </div>
      {isPkg && <PackageBar view={view} id={id} lib={lib} env={env} lang={lang} />}
      <div className="v3room-whole" ref={slotRef}>
        {isPkg && !!view.opening && (
          <div className="pkg-opening">
            <Loading />
          </div>
        )}
      </div>
      {signedIn && tool && !isPkg && bar}
    </section>
  );
}

function ToolControls({ tool, name, onMenuOpen }: { tool: Service; name: string; onMenuOpen?: (open: boolean) => void }) {
  const items = useMemo(() => stripMenu(tool, name), [tool, name]);
  const home = tool.home && isWebAddress(tool.home) ? tool.home : null;
  const ownWindow = async () => {
    if (!home) return;
    const view = { kind: 'tool', id: tool.id };
    if (await openPanelWindow(windowRequests.tool(tool.id, name, home))) await leaveRoom(view);
  };
  return (
    <>
      <MoreMenu label={name} title={name} items={items} onOpenChange={onMenuOpen} />
      {home && (
        <button type="button" className="v3room-own" onClick={() => void ownWindow()}>
          {translate('fr.window')}
        </button>
      )}
      <div className="v3room-nav" role="group" aria-label={translate('nav.page')}>
        <button type="button" onClick={() => toolNav('back')}>
          {translate('nav.back')}
        </button>
        <button type="button" onClick={() => toolNav('forward')}>
          {translate('nav.forward')}
        </button>
        <button type="button" onClick={() => toolNav('reload')}>
          {translate('nav.reload')}
        </button>
      </div>
    </>
  );
}

function PackageBar({ view, id, lib, env, lang }: { view: View; id: string; lib: unknown; env: string; lang: string }) {
  const trial = !!view.trial;
  const chosen = typeof view.lang === 'string' && view.lang ? view.lang : lang;
  return (
    <div className="v3room-pkgbar">
      <p>{packageNote(trial, libraryItem(lib, id))}</p>
      {trial && (
        <label className="v3room-lang">
          {translate('lib.trialLang')}{' '}
          <select value={chosen} onChange={(e) => void openPackage(id, true, e.target.value).catch(() => { /* the trial stays in the language it runs in; the choice can be made again */ })}>
            {languageOptions(env === 'dev').map((o) => (
              <option key={o.id} value={o.id} lang={o.id}>
                {o.name}
              </option>
            ))}
          </select>
        </label>
      )}
      <button type="button" className="quiet" onClick={() => void leavePackage(view)}>
        {translate(trial ? 'lib.endTrial' : 'lib.about')}
      </button>
    </div>
  );
}
