import { act, cleanup, fireEvent, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { renderMake } from './makePage';

// The code reader's readiness, once it has answered, is kept for the page's life: the first case sees it not
// answering at first; the others share one answer, true.
afterEach(cleanup);

let readerUp = true;

const make = (project: (args: Record<string, unknown>) => unknown) =>
  renderMake((cmd, args) => (cmd === 'code_reader_ready' ? readerUp : cmd === 'kelm_project' ? project(args) : null));

describe("Make's Code Reader", () => {
  it('is asked for again on the next visit when the reader did not answer the first time', async () => {
    const project = () => ({ project: { owner: 'sam', name: 'form', url: 'https://hub.kelmtest.ac.in/sam/form', defaultBranch: 'main' }, head: { sha: 'c0ffee', at: '', message: '' }, files: [] });
    readerUp = false;
    const first = make(project);
    await waitFor(() => expect(first.named('code_reader_ready')).toHaveLength(1), { timeout: 10_000 });
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(document.querySelector('[data-tool="reader"]')).toBeNull();
    cleanup();
    readerUp = true;
    make(project);
    await waitFor(() => expect(document.querySelector('[data-tool="reader"]')).not.toBeNull(), { timeout: 10_000 });
  }, 30_000);

  it('is listed once the reader answers and the course’s project is known, and opens its map in classic Kelmhub', async () => {
    const core = make((args) =>
      args.owner === 'sam' && args.repo === 'form'
        ? { project: { owner: 'sam', name: 'form', url: 'https://hub.kelmtest.ac.in/sam/form', defaultBranch: 'main' }, head: { sha: 'c0ffee', at: '', message: '' }, files: [] }
        : Promise.reject(new Error('not found (404)')),
    );
    await waitFor(() => expect(document.querySelector('[data-tool="reader"]')).not.toBeNull(), { timeout: 10_000 });
    const row = document.querySelector('[data-tool="reader"]') as HTMLElement;
    expect(row.textContent).toBe('Code Reader');
    expect(core.named('kelm_project')).toEqual([{ owner: 'sam', repo: 'form', what: 'info' }]);
    const heard: unknown[] = [];
    window.addEventListener('kelm-kelmhub-classic', (e) => heard.push((e as CustomEvent).detail), { once: true });
    fireEvent.click(row);
    await waitFor(() => expect(heard).toEqual(['https://hub.kelmtest.ac.in/-/reader/map?repo=sam%2Fform&ref=c0ffee']), { timeout: 10_000 });
  }, 20_000);

  it('is left out while the course has no project', async () => {
    const core = make(() => Promise.reject(new Error('not found (404)')));
    await waitFor(() => expect(core.named('kelm_project').length).toBeGreaterThan(0), { timeout: 10_000 });
    await act(async () => {});
    expect(document.querySelector('[data-tool="reader"]')).toBeNull();
    expect(document.querySelector('[data-tool="code"]')).not.toBeNull();
    expect(core.named('kelm_project')).toEqual([{ owner: 'sam', repo: 'form', what: 'info' }]);
  }, 20_000);
});

describe("Make's studio bar", () => {
  it('offers the page button, the Easel, scanning a sketch and comparing takes for the last course', async () => {
    const { studioBar } = await import('../../../src/frame/bar');
    make(() => Promise.reject(new Error('not found (404)')));
    await waitFor(() => expect(studioBar.context().placeholder).toBe('A note on your making, or type / to start…'), { timeout: 10_000 });
    // no environment tool "sketch" here, so no Sketch action
    expect((studioBar.context().actions ?? []).map((a) => a.cmd)).toEqual(['open', 'easel', 'scan', 'compare']);
  }, 20_000);
});
