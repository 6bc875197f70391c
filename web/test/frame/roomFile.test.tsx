import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { OpenRoomFile, ROOM_FILE_ACCEPT, type RoomFileRead } from '../../src/frame/roomFile';
import { translate } from '../../src/i18n/lang';

afterEach(cleanup);

function choose(input: HTMLInputElement, file: File): void {
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  fireEvent.change(input);
}

describe('opening a room file', () => {
  it('hands a chosen file to the reader, shows a refusal beside the button and opens what reads', async () => {
    const answers: RoomFileRead<string>[] = [{ error: 'This is not a room file.' }, { file: 'room-1' }];
    const read = vi.fn((_file: File) => Promise.resolve(answers.shift()!));
    const onOpen = vi.fn();
    const { container } = render(<OpenRoomFile asLink read={read} onOpen={onOpen} />);
    const input = container.querySelector<HTMLInputElement>('input[type=file]')!;
    expect(input.accept).toBe(ROOM_FILE_ACCEPT);
    const click = vi.spyOn(input, 'click');
    fireEvent.click(screen.getByRole('button', { name: translate('rf.open') }));
    expect(click).toHaveBeenCalledOnce();

    const broken = new File(['{'], 'broken.kelmroom');
    choose(input, broken);
    expect(read).toHaveBeenLastCalledWith(broken);
    expect((await screen.findByRole('alert')).textContent).toBe('This is not a room file.');
    // The chooser is emptied, so the same file can be chosen again after it is mended.
    expect(input.value).toBe('');

    choose(input, new File(['{}'], 'intro.kelmroom'));
    await vi.waitFor(() => expect(onOpen).toHaveBeenCalledWith('room-1'));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says why when the reader itself cannot load', async () => {
    const read = () => Promise.reject(new Error('Failed to fetch dynamically imported module'));
    const { container } = render(<OpenRoomFile read={read} onOpen={() => {}} />);
    choose(container.querySelector<HTMLInputElement>('input[type=file]')!, new File(['{}'], 'intro.kelmroom'));
    expect((await screen.findByRole('alert')).textContent).toBe('Failed to fetch dynamically imported module');
  });
});
