import { beforeEach, describe, expect, it } from 'vitest';
import { currentMode, setMode, setModeContext } from '../../src/frame/nav';
import { resetPerson } from '../../src/frame/kit3';

const ctx = (user: string | null, env: string | null, shared = false) => ({ user, env, shared });

describe('work mode remembered per environment and person', () => {
  beforeEach(() => {
    resetPerson();
    localStorage.clear();
    setMode('learn');
  });

  it('remembers the mode in use for a new person, and a switch made later', () => {
    setModeContext(ctx('asha', 'production'));
    expect(localStorage.getItem('kelm-mode:production:asha')).toBe('learn');
    setMode('teach');
    expect(localStorage.getItem('kelm-mode:production:asha')).toBe('teach');
  });

  it('switches to the remembered mode when the environment or person changes', () => {
    localStorage.setItem('kelm-mode:dev:ravi', 'office');
    localStorage.setItem('kelm-mode:production:ravi', 'teach');
    setModeContext(ctx('ravi', 'dev'));
    expect(currentMode()).toBe('office');
    setModeContext(ctx('ravi', 'production'));
    expect(currentMode()).toBe('teach');
    expect(localStorage.getItem('kelm-mode')).toBe('teach');
  });

  it('writes no remembered mode on a shared computer, yet the mode still switches', () => {
    setModeContext(ctx('asha', 'production', true));
    setMode('teach');
    expect(currentMode()).toBe('teach');
    expect(Object.keys(localStorage).filter((k) => k.startsWith('kelm-mode:'))).toEqual([]);
  });

  it('a changed shared flag alone reads the remembered mode again; an identical context does nothing', () => {
    localStorage.setItem('kelm-mode:production:asha', 'teach');
    setModeContext(ctx('asha', 'production', true));
    expect(currentMode()).toBe('learn');
    setModeContext(ctx('asha', 'production', false));
    expect(currentMode()).toBe('teach');
    setMode('learn');
    localStorage.setItem('kelm-mode:production:asha', 'office');
    setModeContext(ctx('asha', 'production', false));
    expect(currentMode()).toBe('learn');
  });

  it('remembers nothing after sign-out until the next context', () => {
    setModeContext(ctx('asha', 'production'));
    resetPerson();
    setMode('teach');
    expect(localStorage.getItem('kelm-mode:production:asha')).toBe('learn');
  });
});
