import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { LockGate, LockRow } from '../../../src/modules/lock';
import { away, back, checkClock, driveClock, isLocked, lockClock, resetClock, storeLockSetting, unlock, lockSetting } from '../../../src/frame/lockClock';
import { studioStore } from '../../../src/frame/kit3';
import { setBridge } from '../../../src/platform';
import { makeFakeCore } from '../../frame/fakeCore';

const MIN = 60_000;

beforeEach(() => {
  localStorage.clear();
  resetClock();
  studioStore.set({ state: { environment: 'dev' }, signedIn: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the lock clock', () => {
  it.each([
    [4 * MIN, false],
    [5 * MIN, true],
  ])('away for %i ms and back locks: %s', (ms, locked) => {
    unlock(0);
    away(1000);
    back(1000 + ms);
    expect(isLocked(true)).toBe(locked);
    expect(lockClock().awaySince).toBeNull();
  });

  it('notices five minutes away on the 30-second check, from the first moment away', () => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
    const stop = driveClock();
    unlock();
    window.dispatchEvent(new CustomEvent('kelm-visible', { detail: { visible: false } }));
    vi.advanceTimersByTime(60_000);
    window.dispatchEvent(new CustomEvent('kelm-visible', { detail: { visible: true, minimised: true } }));
    expect(isLocked(true)).toBe(false);
    vi.advanceTimersByTime(4 * MIN);
    expect(isLocked(true)).toBe(true);
    stop();
  });

  it('a setting that is off is never locked; Check alone does not clear the time away', () => {
    expect(isLocked(false)).toBe(false);
    unlock(0);
    away(0);
    checkClock(MIN);
    expect(lockClock()).toMatchObject({ awaySince: 0, relock: false });
  });
});

describe('the gate', () => {
  it('asks by itself once locked; cancel keeps it locked, Check it’s me asks again and ok shows the pages', async () => {
    const answers = ['cancel', 'ok'];
    const core = makeFakeCore((cmd) => (cmd === 'qovi_unlock' ? answers.shift() : null));
    setBridge(core.bridge);
    storeLockSetting('dev', true);
    render(
      <LockGate>
        <p>the pages</p>
      </LockGate>,
    );
    expect(await screen.findByText('Not checked. Nothing changed.')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Qovi is locked' })).toBeTruthy();
    expect(core.named('qovi_unlock')).toEqual([{ reason: 'Open your Qovi pages' }]);
    fireEvent.click(screen.getByRole('button', { name: "Check it's me" }));
    expect(await screen.findByText('the pages')).toBeTruthy();
  });

  it('not-set-up switches the lock off and says so with this computer’s way of checking', async () => {
    setBridge(makeFakeCore((cmd) => (cmd === 'qovi_unlock' ? 'not-set-up' : null)).bridge);
    storeLockSetting('dev', true);
    render(
      <LockGate>
        <p>the pages</p>
      </LockGate>,
    );
    expect(await screen.findByText('your account password is not set up on this computer, so the lock stays off. The lock is off now.')).toBeTruthy();
    expect(lockSetting('dev')).toBe(false);
    expect(screen.getByText('the pages')).toBeTruthy();
  });

  it('outside the development environment shows the pages without a gate', () => {
    studioStore.set({ state: { environment: 'production' } });
    storeLockSetting('production', true);
    render(
      <LockGate>
        <p>the pages</p>
      </LockGate>,
    );
    expect(screen.getByText('the pages')).toBeTruthy();
  });
});

describe('the Lock Qovi row', () => {
  it('on a computer that cannot check, shows Off with the reason and switches a left-on setting off', async () => {
    setBridge(makeFakeCore((cmd) => (cmd === 'qovi_lock_check' ? 'something-else' : null)).bridge);
    storeLockSetting('dev', true);
    render(<LockRow env="dev" />);
    expect(await screen.findByText('This computer cannot check it is you, so the lock stays off.')).toBeTruthy();
    expect(lockSetting('dev')).toBe(false);
  });

  it('switching from On to Off and cancelling leaves it On', async () => {
    const core = makeFakeCore((cmd) => (cmd === 'qovi_lock_check' ? 'available' : cmd === 'qovi_unlock' ? 'cancel' : null));
    setBridge(core.bridge);
    storeLockSetting('dev', true);
    render(<LockRow env="dev" />);
    const off = await screen.findByRole('button', { name: 'Off' });
    await act(async () => fireEvent.click(off));
    expect(core.named('qovi_unlock')).toEqual([{ reason: 'Turn off the lock for Qovi' }]);
    expect(await screen.findByText('Not checked. Nothing changed.')).toBeTruthy();
    expect(lockSetting('dev')).toBe(true);
  });
});
