// The items of a small menu a screen draws itself: each closes the menu, then does what it names.
export interface MenuAction {
  label: string;
  run: () => void;
}

export function MenuItems({ items, close, className }: { items: readonly MenuAction[]; close: () => void; className?: string }) {
  return (
    <>
      {items.map((i) => (
        <button
          key={i.label}
          type="button"
          role="menuitem"
          className={className}
          onClick={() => {
            close();
            i.run();
          }}
        >
          {i.label}
        </button>
      ))}
    </>
  );
}
