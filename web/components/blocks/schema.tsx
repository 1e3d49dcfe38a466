"use client";

// The block editor's schema: the library's own blocks, styles and inline content, plus the
// callout, toggle, embed, math, table of contents and breadcrumb blocks and the mention chip.

import { BlockNoteSchema, defaultBlockSpecs, defaultInlineContentSpecs } from "@blocknote/core";
import { createReactBlockSpec, createReactInlineContentSpec } from "@blocknote/react";
import { useEffect, useState, type KeyboardEvent } from "react";
import type { MentionKind } from "@/src/docmodel";
import { useSurface } from "./surface-context";

export const CALLOUT_KINDS = ["note", "tip", "warning", "danger"] as const;
export const CUSTOM_BLOCK_TYPES = [
  "callout",
  "toggle",
  "embed",
  "math",
  "tableOfContents",
  "breadcrumb",
] as const;
export const CUSTOM_INLINE_TYPES = ["mention"] as const;

const kGlyphs: Record<string, string> = { note: "ℹ", tip: "★", warning: "⚠", danger: "⛔" };
const kColourProps = {
  backgroundColor: { default: "default" as const },
  textColor: { default: "default" as const },
};

const Callout = createReactBlockSpec(
  {
    type: "callout",
    propSchema: { kind: { default: "note" }, ...kColourProps },
    content: "inline",
  },
  {
    render: ({ block, contentRef }) => {
      const kind = String(block.props.kind);
      const shown = kGlyphs[kind] ? kind : "note";
      return (
        <div
          className={`block-callout block-callout-${shown}`}
          data-kind={kind}
          {...(kind.startsWith("orvane-") ? { "data-result-kind": kind } : {})}
        >
          <span className="block-callout-glyph" contentEditable={false} aria-hidden="true">
            {kGlyphs[shown]}
          </span>
          <div className="block-callout-text" ref={contentRef} />
        </div>
      );
    },
  },
);

const Toggle = createReactBlockSpec(
  { type: "toggle", propSchema: { open: { default: false }, ...kColourProps }, content: "inline" },
  {
    render: ({ block, editor, contentRef }) => {
      const open = block.props.open === true;
      return (
        <div className="block-toggle" data-open={open ? "1" : "0"}>
          <button
            type="button"
            className="block-toggle-button"
            contentEditable={false}
            aria-label={open ? "Close toggle" : "Open toggle"}
            aria-expanded={open}
            onClick={() => editor.updateBlock(block, { props: { open: !open } })}
          >
            {open ? "▾" : "▸"}
          </button>
          <div className="block-toggle-summary" ref={contentRef} />
        </div>
      );
    },
  },
);

function Field({
  label,
  value,
  placeholder,
  readOnly,
  onChange,
}: {
  label: string;
  value: string;
  placeholder: string;
  readOnly: boolean;
  onChange(value: string): void;
}) {
  return (
    <label className="block-field" contentEditable={false}>
      <span>{label}</span>
      <input
        value={value}
        placeholder={placeholder}
        readOnly={readOnly}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event: KeyboardEvent) => event.stopPropagation()}
      />
    </label>
  );
}

const Embed = createReactBlockSpec(
  { type: "embed", propSchema: { url: { default: "" }, title: { default: "" } }, content: "none" },
  {
    render: ({ block, editor }) => (
      <div className="block-embed">
        <Field
          label="URL"
          value={String(block.props.url)}
          placeholder="https://example.com"
          readOnly={!editor.isEditable}
          onChange={(url) => editor.updateBlock(block, { props: { url } })}
        />
        <Field
          label="Title"
          value={String(block.props.title)}
          placeholder="Card title"
          readOnly={!editor.isEditable}
          onChange={(title) => editor.updateBlock(block, { props: { title } })}
        />
      </div>
    ),
  },
);

const MathBlock = createReactBlockSpec(
  { type: "math", propSchema: { latex: { default: "" } }, content: "none" },
  {
    render: ({ block, editor }) => (
      <div className="block-math">
        <Field
          label="LaTeX"
          value={String(block.props.latex)}
          placeholder="e = mc^2"
          readOnly={!editor.isEditable}
          onChange={(latex) => editor.updateBlock(block, { props: { latex } })}
        />
      </div>
    ),
  },
);

/** What the table of contents reads of a block, whatever the editor's schema. */
interface LooseBlock {
  id: string;
  type: string;
  props?: Record<string, unknown>;
  content?: unknown;
  children?: readonly LooseBlock[];
}
interface LooseInline {
  type: string;
  text?: string;
  content?: readonly { text: string }[];
  props?: { label?: string };
}
/** The part of an editor the table of contents uses. */
interface HeadingSource {
  readonly document: readonly LooseBlock[];
  onChange(callback: () => void): () => void;
}
interface HeadingEntry {
  id: string;
  level: number;
  text: string;
}

function headingsOf(editor: HeadingSource): HeadingEntry[] {
  const out: HeadingEntry[] = [];
  const walk = (blocks: readonly LooseBlock[]) => {
    for (const block of blocks) {
      if (block.type === "heading") {
        const text = (Array.isArray(block.content) ? (block.content as LooseInline[]) : [])
          .map((node) =>
            node.type === "text"
              ? (node.text ?? "")
              : node.type === "link"
                ? (node.content ?? []).map((t) => t.text).join("")
                : (node.props?.label ?? ""),
          )
          .join("");
        out.push({ id: block.id, level: Number(block.props?.level) || 1, text });
      }
      if (Array.isArray(block.children)) walk(block.children);
    }
  };
  walk(editor.document);
  return out;
}

function TableOfContents({ editor }: { editor: HeadingSource }) {
  const [headings, setHeadings] = useState<HeadingEntry[]>(() => headingsOf(editor));
  useEffect(() => editor.onChange(() => setHeadings(headingsOf(editor))), [editor]);
  return (
    <nav className="block-toc" aria-label="Table of contents" contentEditable={false}>
      {headings.length === 0 ? (
        <p>No headings yet</p>
      ) : (
        <ul>
          {headings.map((heading) => (
            <li
              key={heading.id}
              data-level={heading.level}
              style={{ paddingLeft: `${(heading.level - 1) * 14}px` }}
            >
              {heading.text}
            </li>
          ))}
        </ul>
      )}
    </nav>
  );
}

const Toc = createReactBlockSpec(
  { type: "tableOfContents", propSchema: {}, content: "none" },
  { render: ({ editor }) => <TableOfContents editor={editor} /> },
);

const Breadcrumb = createReactBlockSpec(
  { type: "breadcrumb", propSchema: {}, content: "none" },
  {
    render: () => (
      <nav className="block-breadcrumb" aria-label="Breadcrumb" contentEditable={false}>
        Note location
      </nav>
    ),
  },
);

function MentionChip({ kind, id, label }: { kind: MentionKind; id: string; label: string }) {
  const surface = useSurface();
  const text = label || id;
  const open =
    surface.onOpenMention && id !== "" ? () => surface.onOpenMention!({ kind, id, label }) : null;
  if (!open)
    return (
      <span className="mention-chip" data-kind={kind}>
        {text}
      </span>
    );
  return (
    <span
      className="mention-chip mention-chip-button"
      data-kind={kind}
      role="button"
      tabIndex={0}
      onClick={open}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          open();
        }
      }}
    >
      {text}
    </span>
  );
}

const Mention = createReactInlineContentSpec(
  {
    type: "mention",
    propSchema: { kind: { default: "note" }, id: { default: "" }, label: { default: "" } },
    content: "none",
  },
  {
    render: ({ inlineContent }) => (
      <MentionChip
        kind={inlineContent.props.kind as MentionKind}
        id={String(inlineContent.props.id)}
        label={String(inlineContent.props.label)}
      />
    ),
  },
);

export const orvane4Schema = BlockNoteSchema.create({
  blockSpecs: {
    ...defaultBlockSpecs,
    callout: Callout(),
    toggle: Toggle(),
    embed: Embed(),
    math: MathBlock(),
    tableOfContents: Toc(),
    breadcrumb: Breadcrumb(),
  },
  inlineContentSpecs: { ...defaultInlineContentSpecs, mention: Mention },
});

export type OrvaneEditor = typeof orvane4Schema.BlockNoteEditor;
