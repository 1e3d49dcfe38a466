// The viewer's bar icons: plain strokes on a 20-pixel grid, in the text colour.

import type { ReactNode } from "react";

const icon = (path: ReactNode) => (
  <svg
    width="18"
    height="18"
    viewBox="0 0 20 20"
    fill="none"
    stroke="currentColor"
    strokeWidth="1.7"
    strokeLinecap="round"
    strokeLinejoin="round"
    aria-hidden="true"
  >
    {path}
  </svg>
);

export const BackIcon = () => icon(<path d="M12.5 4.5 7 10l5.5 5.5" />);
export const CloseIcon = () => icon(<path d="M5 5l10 10M15 5 5 15" />);
export const MinusIcon = () => icon(<path d="M5 10h10" />);
export const PlusIcon = () => icon(<path d="M5 10h10M10 5v10" />);
export const FitWidthIcon = () => icon(<path d="M3 10h14M6 7l-3 3 3 3M14 7l3 3-3 3" />);
export const FitPageIcon = () => icon(<path d="M6 3h8v14H6zM10 6v8M8 8l2-2 2 2M8 12l2 2 2-2" />);
export const PencilIcon = () => icon(<path d="M13.5 3.5l3 3L7 16H4v-3zM11.5 5.5l3 3" />);
export const CheckIcon = () => icon(<path d="M4.5 10.5l3.5 3.5 7.5-8" />);
export const ExpandIcon = () => icon(<path d="M4 8V4h4M16 8V4h-4M4 12v4h4M16 12v4h-4" />);
export const ShrinkIcon = () => icon(<path d="M8 4v4H4M12 4v4h4M8 16v-4H4M12 16v-4h4" />);
export const HighlighterIcon = () => icon(<path d="M12 3.5l4.5 4.5-6.5 6.5H5.5V10zM4 17h7" />);
export const EraserIcon = () => icon(<path d="M8 16h8M3.5 12.5l7-7 5 5-5.5 5.5H7z" />);
export const UndoIcon = () => icon(<path d="M7.5 5.5 4 9l3.5 3.5M4 9h8a4 4 0 0 1 0 8h-2" />);
