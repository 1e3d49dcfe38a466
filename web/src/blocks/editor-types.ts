// The editor library's document, as far as the mappings read and write it. Kept structural so
// the mappings and the writer run in Node without the library.

export type EditorStyles = Record<string, boolean | string>;
export interface EditorText {
  type: "text";
  text: string;
  styles?: EditorStyles;
}
export interface EditorLink {
  type: "link";
  href: string;
  content: EditorText[];
}
export interface EditorMention {
  type: "mention";
  props: { kind?: string; id?: string; label?: string };
}
export type EditorInline =
  | EditorText
  | EditorLink
  | EditorMention
  | { type: string; text?: string; content?: unknown; props?: Record<string, unknown> };

export interface EditorTableCell {
  type?: "tableCell";
  props?: Record<string, unknown>;
  content: EditorInline[];
}
export interface EditorTableContent {
  type: "tableContent";
  columnWidths?: (number | undefined | null)[];
  headerRows?: number;
  headerCols?: number;
  rows: { cells: (EditorTableCell | EditorInline[])[] }[];
}

export interface EditorBlock {
  id?: string;
  type: string;
  props?: Record<string, unknown>;
  content?: EditorInline[] | EditorTableContent;
  children?: EditorBlock[];
}
