// The tool room as the frame routes to it: the environment's service in front, the Library, and the slot that the
// content rectangle is measured from.
import { useStudio, type View } from '../../frame/kit3';
import { ToolRoom, type Service } from '../ToolRoom';
import { InlineBar } from '../../frame/bar';
import { currentEnvironment } from './frameModel';

/** Marks the room's empty area as the tool slot, so the frame reports its rectangle and lays the still over it. */
function markSlot(el: HTMLDivElement | null): void {
  el?.setAttribute('data-tool-slot', '');
}

/** A page element (the strip's menu) over the tool hides it behind its still while it is open. */
function menuOpen(open: boolean): void {
  window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'room-menu', open } }));
}

export function serviceOf(view: View, state: Record<string, unknown> | null): Service | null {
  if (view.kind !== 'tool') return null;
  const tool = currentEnvironment(state)?.tools.find((t) => t.id === view.id);
  return tool ? { id: tool.id, name: tool.name, home: tool.start || undefined } : null;
}

export function ToolRoomRoute({ view }: { view: View }) {
  const state = useStudio((s) => s.state);
  const lib = useStudio((s) => s.lib);
  const lang = useStudio((s) => s.lang);
  const signedIn = useStudio((s) => s.signedIn);
  const env = currentEnvironment(state)?.id ?? '';
  return (
    <ToolRoom tool={serviceOf(view, state)} view={view} lib={lib} env={env} lang={lang} signedIn={signedIn} slotRef={markSlot} onMenuOpen={menuOpen} bar={<InlineBar where="tool" />} />
  );
}
