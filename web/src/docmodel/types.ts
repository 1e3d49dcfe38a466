// The block model of a note and the note record every store keeps. A note's stored form stays
// Markdown; blocks are what the block editor and the exports work on.

export type TextStyles = {
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
  strike?: boolean;
  code?: boolean;
  /** Colour names from the block editor; never written to Markdown. */
  textColor?: string;
  backgroundColor?: string;
};

export type TextNode = { type: "text"; text: string; styles?: TextStyles };
export type LinkNode = { type: "link"; href: string; content: TextNode[] };
export type MentionKind = "note" | "object" | "date";
export type MentionNode = { type: "mention"; kind: MentionKind; id: string; label: string };
export type InlineNode = TextNode | LinkNode | MentionNode;

export type Block = {
  id: string;
  type: string;
  props?: Record<string, unknown>;
  content?: InlineNode[];
  children?: Block[];
};

export type BlockDocument = { version: 1; blocks: Block[] };

export type NoteRecord = {
  id: string;
  title: string;
  markdown: string;
  createdAt: number;
  updatedAt: number;
  rev: number;
  deleted?: boolean;
  locked?: boolean;
  [flag: string]: unknown;
};

export type FindingCategory = "table" | "footnote" | "codeFence" | "image" | "other";
export type FindingSeverity = "safe" | "review" | "loss";
export type NormalizeFinding = {
  category: FindingCategory;
  severity: FindingSeverity;
  message: string;
  autoFixable: boolean;
};

export type ToMarkdownOptions = {
  /** Replacement text for a mention, or null to write it the model's own way. */
  mention?: (node: MentionNode) => string | null;
  /** Link target for an attachment, or null for the "attachment://" form. */
  attachmentHref?: (attachmentId: string, block: Block) => string | null;
};
