import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { VersionsScreen, type PictureSource, type Version } from '../../../src/modules/Versions';
import { failureKey, fileCache, firstPicture } from '../../../src/frame/versionSource';

afterEach(cleanup);

const v = (sha: string, day: number, message = `save ${sha}`): Version => ({ sha, at: `2026-12-${String(day).padStart(2, '0')}T10:00:00Z`, message });

function source(paths: string[], versions: Record<string, Version[]>, fail?: string): PictureSource & { files: string[] } {
  const files: string[] = [];
  return {
    files,
    pictures: async () => (fail ? Promise.reject(fail) : paths.map((path) => ({ path }))),
    versions: async (path) => versions[path] ?? [],
    file: async (path, sha) => {
      files.push(`${path}@${sha}`);
      return { mime: 'image/png', data: btoa(`${path}@${sha}`) };
    },
    say: (m) => m.toUpperCase(),
  };
}

const options = (label: string) => [...screen.getByLabelText(label).querySelectorAll('option')].map((o) => o.value);

describe('the versions screen', () => {
  it('opens on the Easel sheet unless another picture is asked for', () => {
    expect(firstPicture(['a.png', 'sketchbook/easel.excalidraw'])).toBe('sketchbook/easel.excalidraw');
    expect(firstPicture(['a.png', 'sketchbook/easel.excalidraw'], 'a.png')).toBe('a.png');
    expect(firstPicture(['a.png', 'b.png'], 'gone.png')).toBe('a.png');
    expect(firstPicture([])).toBeNull();
  });

  it('says a missing project apart from other failures', () => {
    expect(failureKey('no project for this course (404)')).toEqual({ key: 'ver.noProject' });
    expect(failureKey('the server failed (500)')).toEqual({ key: 'ver.fail', e: 'the server failed (500)' });
  });

  it('fetches a file once while the screen is open', async () => {
    const s = source([], {});
    const get = fileCache(s);
    await Promise.all([get('a.png', 'aaaaaaa'), get('a.png', 'aaaaaaa')]);
    await get('a.png', 'aaaaaaa');
    expect(s.files).toEqual(['a.png@aaaaaaa']);
  });

  it('compares the newest two versions, and keeps Before older than After in the pickers', async () => {
    const s = source(['a.png'], { 'a.png': [v('d4', 4), v('c3', 3), v('b2', 2), v('a1', 1)] });
    render(<VersionsScreen room="r" source={s} project="Roof" close={() => {}} page />);
    await waitFor(() => expect(document.querySelector('.cmp [data-mode]') ?? document.querySelector('.cmp')).toBeTruthy());
    expect(options('Before')).toEqual(['c3', 'b2', 'a1']);
    expect(options('After')).toEqual(['d4']);
    expect((screen.getByLabelText('Before') as HTMLSelectElement).selectedOptions[0]!.textContent).toContain('SAVE C3');
    await waitFor(() => expect(s.files.sort()).toEqual(['a.png@c3', 'a.png@d4']));
    fireEvent.change(screen.getByLabelText('Before'), { target: { value: 'a1' } });
    expect(options('After')).toEqual(['d4', 'c3', 'b2']);
    fireEvent.change(screen.getByLabelText('After'), { target: { value: 'b2' } });
    expect(options('Before')).toEqual(['a1']);
    // the five modes in the versions look, Fade first
    expect([...document.querySelectorAll('.cmp-modes button')].map((b) => b.textContent)).toEqual(['✓ Fade', 'Side by side', 'Blink', 'Changes', 'Swipe']);
  });

  it('shows a lone version by itself, and a missing project in words', async () => {
    render(<VersionsScreen room="r" source={source(['a.png'], { 'a.png': [v('a1', 1)] })} project="Roof" close={() => {}} page />);
    expect(await screen.findByText('There is only one version of this picture so far.')).toBeTruthy();
    expect(document.querySelector('.cmp')).toBeNull();
    cleanup();
    render(<VersionsScreen room="r" source={source([], {}, 'no project (404)')} project="Roof" close={() => {}} page />);
    expect((await screen.findByRole('alert')).textContent).toBe('Start your project first: versions come from it.');
  });

  it('drops the versions of a picture left before they came', async () => {
    let answer: (list: Version[]) => void = () => {};
    const s = source(['a.png', 'b.png'], { 'b.png': [v('b1', 1)] });
    s.versions = vi.fn((path: string) => (path === 'a.png' ? new Promise<Version[]>((r) => (answer = r)) : Promise.resolve([v('b1', 1)])));
    render(<VersionsScreen room="r" source={s} project="Roof" close={() => {}} page />);
    await waitFor(() => expect(s.versions).toHaveBeenCalledWith('a.png'));
    fireEvent.click(document.querySelector('[data-path="b.png"]')!);
    expect(await screen.findByText('There is only one version of this picture so far.')).toBeTruthy();
    answer([v('a2', 2), v('a1', 1)]);
    await new Promise((r) => setTimeout(r, 10));
    expect(document.querySelector('.cmp')).toBeNull();
  });
});
