import { describe, expect, it, vi } from 'vitest';
import { act, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashBoundary } from '../../src/boot/CrashBoundary';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let toggle: () => void = () => {};
function Flip() {
  const [on, setOn] = useState(true);
  toggle = () => setOn((v) => !v);
  return <div className="flip">{on ? <span id="gone">here</span> : <b>there</b>}</div>;
}

describe('crash boundary', () => {
  it('shows the card when something outside the page broke the drawing, and reports it', async () => {
    const host = document.createElement('div');
    document.body.append(host);
    const onError = vi.fn();
    const root = createRoot(host);
    await act(async () => root.render(<CrashBoundary scope="frame" onError={onError} onReload={() => {}}>{<Flip />}</CrashBoundary>));
    document.getElementById('gone')!.remove();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => toggle());
    expect(host.querySelector('.v3-crash-frame .v3-crash [role="alert"]')?.textContent).toBe('Kelm Studio stopped working on this screen. Reloading usually puts it right.');
    expect(onError).toHaveBeenCalledOnce();
    expect(document.activeElement?.textContent).toBe('Reload this page');
    root.unmount();
  });
});
