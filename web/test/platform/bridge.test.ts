import { describe, expect, it } from 'vitest';
import { makeDomBridge } from '../../src/platform/bridge';
import { linkClickTarget } from '../../src/platform';

describe('bridge', () => {
  it('answers calls by id and survives malformed events', async () => {
    const doc = document.implementation.createHTMLDocument('t');
    const b = makeDomBridge(doc);
    doc.addEventListener('kelm:invoke', (e) => {
      const detail = (e as CustomEvent).detail as string;
      const { id, cmd } = JSON.parse(detail.slice(0, detail.indexOf('\n')));
      setTimeout(() => {
        doc.dispatchEvent(new CustomEvent('kelm:reply', { detail: 'not json' }));
        doc.dispatchEvent(new CustomEvent('kelm:reply', { detail: JSON.stringify(cmd === 'bad' ? { id, ok: false, error: 'bad environment' } : { id, ok: true, value: { cmd } }) }));
      });
    });
    await expect(b.invoke('studio_state', {})).resolves.toEqual({ cmd: 'studio_state' });
    await expect(b.invoke('bad', {})).rejects.toBe('bad environment');
    const got: unknown[] = [];
    await b.listen('menu-cmd', (e) => got.push(e.payload));
    doc.dispatchEvent(new CustomEvent('kelm:event', { detail: '{"event": 5}' }));
    doc.dispatchEvent(new CustomEvent('kelm:event', { detail: JSON.stringify({ event: 'menu-cmd', payload: 'back' }) }));
    const ch = b.channel<string>();
    const msgs: string[] = [];
    ch.onmessage = (m) => msgs.push(m);
    doc.dispatchEvent(new CustomEvent('kelm:channel', { detail: JSON.stringify({ id: ch.id, message: 'hi' }) }));
    expect(got).toEqual(['back']);
    expect(msgs).toEqual(['hi']);
    expect(JSON.stringify({ onEvent: ch })).toBe(`{"onEvent":"__CHANNEL__:${ch.id}"}`);
  });

  it('sends the arguments as JSON text after the call record, and answers a call it cannot send', async () => {
    const doc = document.implementation.createHTMLDocument('t');
    const b = makeDomBridge(doc);
    const sent: string[] = [];
    doc.addEventListener('kelm:invoke', (e) => sent.push((e as CustomEvent).detail));
    void b.invoke('errlog_write', { msg: 'a\ud83d' });
    expect(sent[0]!.split('\n')).toEqual([expect.stringContaining('"cmd":"errlog_write"'), '{"msg":"a\\ud83d"}']);
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    await expect(b.invoke('errlog_write', cyclic)).rejects.toMatch(/circular|cyclic/i);
    expect(sent).toHaveLength(1);
  });

  it('hands only outside links to the system opener', () => {
    const a = document.createElement('a');
    document.body.append(a);
    const click = (href: string, target: string, init: MouseEventInit = {}) => {
      a.href = href;
      a.target = target;
      const e = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
      Object.defineProperty(e, 'target', { value: a });
      return linkClickTarget(e);
    };
    expect(click('https://kelmhub.in/x', '_blank')).toBe('https://kelmhub.in/x');
    expect(click('mailto:a@b.example', '_blank')).toBe('mailto:a@b.example');
    expect(click('https://kelmhub.in/x', '')).toBeNull();
    expect(click('https://kelmhub.in/x', '', { ctrlKey: true })).toBe('https://kelmhub.in/x');
    expect(click('https://kelmhub.in/x', '_blank', { altKey: true })).toBeNull();
    expect(click('file:///etc/passwd', '_blank')).toBeNull();
  });
});
