// The room moments keeper as a room screen holds it: one keeper per person and course, its state drawn on every
// change, its list read when it starts, and its waiting saves run when the screen goes away.
import { useEffect, useMemo, useState } from 'react';
import { caughtList, caughtPicture, caughtRestore, caughtSave, caughtTrash } from '../../frame/core/caught';
import { createRoomMoments, type RoomMomentsState } from './roomMoments';

export type RoomMoments = ReturnType<typeof createRoomMoments> & { state: RoomMomentsState; error: string; clearError: () => void };

export function useRoomMoments(user: string, course: string, courseTitle: string): RoomMoments {
  const [error, setError] = useState('');
  const [, setTick] = useState(0);
  const keeper = useMemo(
    () => createRoomMoments({ user, course, courseTitle, onError: setError, core: { caughtList, caughtPicture, caughtSave, caughtTrash, caughtRestore }, onChange: () => setTick((n) => n + 1) }),
    [user, course, courseTitle],
  );

  useEffect(() => {
    if (user) void keeper.load();
    return () => keeper.dispose();
  }, [keeper, user]);
  return { ...keeper, state: keeper.get(), error, clearError: () => setError('') };
}
