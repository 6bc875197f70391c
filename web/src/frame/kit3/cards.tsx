// A card that opens something when it can, and is plain content when it cannot.
import type { ReactNode } from 'react';

export function OpenCard({ className, onOpen, children }: { className: string; onOpen?: () => void; children: ReactNode }) {
  if (!onOpen) return <div className={className}>{children}</div>;
  return (
    <button type="button" className={className} onClick={onOpen}>
      {children}
    </button>
  );
}
