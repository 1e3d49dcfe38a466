"use client";

// The block editor's menus: the slash menu, the "[[" note menu, the formatting toolbar and the
// block handle's menu. The entries, order and texts are ours; the library draws them.

import { insertOrUpdateBlockForSlashMenu } from "@blocknote/core";
import {
  BasicTextStyleButton,
  BlockTypeSelect,
  CreateLinkButton,
  DragHandleMenu,
  FileCaptionButton,
  FileDeleteButton,
  FileDownloadButton,
  FilePreviewButton,
  FileRenameButton,
  FileReplaceButton,
  FormattingToolbar,
  SideMenu,
  TableCellMergeButton,
  useBlockNoteEditor,
  useComponentsContext,
  useEditorState,
  useExtensionState,
  usePortalElement,
  type BlockTypeSelectItem,
  type DefaultReactSuggestionItem,
  type SideMenuProps,
} from "@blocknote/react";
import { SideMenuExtension } from "@blocknote/core/extensions";
import { flip, offset, size } from "@floating-ui/react";
import type { SVGAttributes } from "react";
import {
  filterSlashItems,
  kSlashItems,
  type SlashItem,
  type SlashTemplate,
} from "@/src/blocks/slash-items";
import { toEditorBlocks } from "@/src/blocks/to-editor";
import type { OrvaneEditor } from "./schema";

/** Below the cursor, or above without room; 6 px away; at most 420 px high. */
export const kMenuFloating = {
  useFloatingOptions: {
    placement: "bottom-start" as const,
    middleware: [
      offset(6),
      flip(),
      size({
        apply({ availableHeight, elements }) {
          elements.floating.style.maxHeight = `${Math.min(420, Math.max(120, availableHeight))}px`;
        },
      }),
    ],
  },
};

/** A slash item's block in the editor's form. */
export function templateBlock(template: SlashTemplate) {
  const [block] = toEditorBlocks([
    { id: "", type: template.type, ...(template.props ? { props: template.props } : {}) },
  ]);
  const { id: _id, ...rest } = block!;
  return rest;
}

export interface SlashDeps {
  recent(): readonly string[];
  picked(id: string): void;
  action(item: SlashItem): void;
}

/** The slash menu's entries for the text typed after "/". */
export function slashMenuItems(
  editor: OrvaneEditor,
  query: string,
  deps: SlashDeps,
): DefaultReactSuggestionItem[] {
  return filterSlashItems(query, deps.recent()).flatMap((section) =>
    section.items.map((item) => ({
      title: item.title,
      subtext: item.hint,
      ...(item.badge ? { badge: item.badge } : {}),
      aliases: [...item.aliases],
      group: section.group,
      onItemClick: () => {
        deps.picked(item.id);
        if (item.template)
          insertOrUpdateBlockForSlashMenu(editor, templateBlock(item.template) as never);
        else deps.action(item);
      },
    })),
  );
}

const glyph = (text: string) =>
  function Glyph(props: SVGAttributes<SVGElement> & { size?: string | number }) {
    return (
      <span
        aria-hidden="true"
        style={{
          fontSize: 12,
          fontWeight: 600,
          width: props.size ?? 18,
          display: "inline-block",
          textAlign: "center",
        }}
      >
        {text}
      </span>
    );
  };

const badgeOf = (id: string) => kSlashItems.find((item) => item.id === id)?.badge ?? "¶";

/** The block types the toolbar's select and "Turn into" offer, in order. */
export const kBlockTypes: {
  id: string;
  name: string;
  type: string;
  props?: Record<string, boolean | number | string>;
  slash: string;
}[] = [
  { id: "text", name: "Text", type: "paragraph", slash: "text" },
  { id: "h1", name: "Heading 1", type: "heading", props: { level: 1 }, slash: "heading-1" },
  { id: "h2", name: "Heading 2", type: "heading", props: { level: 2 }, slash: "heading-2" },
  { id: "h3", name: "Heading 3", type: "heading", props: { level: 3 }, slash: "heading-3" },
  { id: "bul", name: "Bulleted list", type: "bulletListItem", slash: "bulleted-list" },
  { id: "num", name: "Numbered list", type: "numberedListItem", slash: "numbered-list" },
  { id: "todo", name: "To-do list", type: "checkListItem", slash: "todo-list" },
  { id: "toggle", name: "Toggle", type: "toggle", slash: "toggle" },
  { id: "quote", name: "Quote", type: "quote", slash: "quote" },
  { id: "callout", name: "Callout", type: "callout", slash: "callout-note" },
  { id: "codeBlock", name: "Code block", type: "codeBlock", slash: "code-block" },
];

const kSelectItems: BlockTypeSelectItem[] = kBlockTypes.map((entry) => ({
  name: entry.name,
  type: entry.type,
  ...(entry.props ? { props: entry.props } : {}),
  icon: glyph(badgeOf(entry.slash)),
}));

const kHighlights = ["gray", "brown", "red", "orange", "yellow", "green", "blue", "purple", "pink"];

function HighlightButton() {
  const Components = useComponentsContext()!;
  const portal = usePortalElement() ?? null;
  const editor = useBlockNoteEditor() as unknown as OrvaneEditor;
  const state = useEditorState({
    editor,
    selector: ({ editor: current }) => {
      const blocks = current.getSelection()?.blocks ?? [current.getTextCursorPosition().block];
      const hasContent = blocks.some((block) => Array.isArray(block.content));
      const colour = String(
        (current.getActiveStyles() as { backgroundColor?: string }).backgroundColor ?? "default",
      );
      return { show: current.isEditable && hasContent, colour };
    },
  });
  if (!state.show) return null;
  const set = (colour: string) => {
    if (colour === "default") editor.removeStyles({ backgroundColor: "" } as never);
    else editor.addStyles({ backgroundColor: colour } as never);
    editor.focus();
  };
  return (
    <Components.Generic.Menu.Root portalElement={portal}>
      <Components.Generic.Menu.Trigger>
        <Components.FormattingToolbar.Button
          className="bn-button"
          label="Highlight"
          mainTooltip="Highlight"
          isSelected={state.colour !== "default"}
          icon={glyph("H")({})}
        />
      </Components.Generic.Menu.Trigger>
      <Components.Generic.Menu.Dropdown className="bn-menu-dropdown">
        {kHighlights.map((colour) => (
          <Components.Generic.Menu.Item
            key={colour}
            className="bn-menu-item"
            checked={state.colour === colour}
            onClick={() => set(colour)}
          >
            {colour[0]!.toUpperCase() + colour.slice(1)}
          </Components.Generic.Menu.Item>
        ))}
        <Components.Generic.Menu.Divider />
        <Components.Generic.Menu.Item className="bn-menu-item" onClick={() => set("default")}>
          Remove highlight
        </Components.Generic.Menu.Item>
      </Components.Generic.Menu.Dropdown>
    </Components.Generic.Menu.Root>
  );
}

export function AppFormattingToolbar() {
  return (
    <FormattingToolbar>
      <TableCellMergeButton key="tableCellMerge" />
      <FileCaptionButton key="fileCaption" />
      <FileReplaceButton key="fileReplace" />
      <FileRenameButton key="fileRename" />
      <FileDownloadButton key="fileDownload" />
      <FilePreviewButton key="filePreview" />
      <FileDeleteButton key="fileDelete" />
      <BlockTypeSelect key="blockType" items={kSelectItems} />
      <BasicTextStyleButton key="bold" basicTextStyle="bold" />
      <BasicTextStyleButton key="italic" basicTextStyle="italic" />
      <BasicTextStyleButton key="underline" basicTextStyle="underline" />
      <BasicTextStyleButton key="strike" basicTextStyle="strike" />
      <BasicTextStyleButton key="code" basicTextStyle="code" />
      <HighlightButton key="highlight" />
      <CreateLinkButton key="link" />
    </FormattingToolbar>
  );
}

export const kSideMenuTexts = { copied: "Link copied" } as const;

function useHandleBlock() {
  const editor = useBlockNoteEditor() as unknown as OrvaneEditor;
  const block = useExtensionState(SideMenuExtension, { editor, selector: (state) => state?.block });
  return { editor, block };
}

/** The blocks a handle's command acts on: the selection when it holds the handle's block. */
function targetBlocks(editor: OrvaneEditor, block: { id: string }) {
  const selected = editor.getSelection()?.blocks;
  return selected && selected.some((entry) => entry.id === block.id)
    ? selected
    : [editor.getBlock(block.id)!].filter(Boolean);
}

type EditorBlock = OrvaneEditor["document"][number];
type NewEditorBlock = Parameters<OrvaneEditor["insertBlocks"]>[0][number];

function withoutIds(block: EditorBlock): NewEditorBlock {
  const { id: _id, children, ...rest } = block;
  return { ...rest, children: (children ?? []).map(withoutIds) } as NewEditorBlock;
}

function DeleteItem() {
  const Components = useComponentsContext()!;
  const { editor, block } = useHandleBlock();
  if (!block) return null;
  return (
    <Components.Generic.Menu.Item
      className="bn-menu-item"
      onClick={() => editor.removeBlocks(targetBlocks(editor, block))}
    >
      Delete
    </Components.Generic.Menu.Item>
  );
}

function DuplicateItem() {
  const Components = useComponentsContext()!;
  const { editor, block } = useHandleBlock();
  if (!block) return null;
  return (
    <Components.Generic.Menu.Item
      className="bn-menu-item"
      onClick={() => {
        const blocks = targetBlocks(editor, block);
        editor.insertBlocks(blocks.map(withoutIds), blocks[blocks.length - 1]!, "after");
      }}
    >
      Duplicate
    </Components.Generic.Menu.Item>
  );
}

const currentTypeId = (block: { type: string; props?: { level?: unknown } }) =>
  kBlockTypes.find(
    (entry) =>
      entry.type === block.type &&
      (entry.type !== "heading" || entry.props?.level === block.props?.level),
  )?.id;

function TurnIntoItem() {
  const Components = useComponentsContext()!;
  const { editor, block } = useHandleBlock();
  const portal = usePortalElement() ?? null;
  if (!block || !Array.isArray(block.content)) return null;
  const current = currentTypeId(block);
  return (
    <Components.Generic.Menu.Root position="right" sub portalElement={portal}>
      <Components.Generic.Menu.Trigger sub>
        <Components.Generic.Menu.Item className="bn-menu-item" subTrigger>
          Turn into
        </Components.Generic.Menu.Item>
      </Components.Generic.Menu.Trigger>
      <Components.Generic.Menu.Dropdown sub className="bn-menu-dropdown">
        {kBlockTypes.map((entry) => (
          <Components.Generic.Menu.Item
            key={entry.id}
            className="bn-menu-item"
            checked={entry.id === current}
            onClick={() => {
              for (const target of targetBlocks(editor, block))
                editor.updateBlock(target, { type: entry.type, props: entry.props ?? {} } as never);
            }}
          >
            {entry.name}
          </Components.Generic.Menu.Item>
        ))}
      </Components.Generic.Menu.Dropdown>
    </Components.Generic.Menu.Root>
  );
}

function ColourItem() {
  const Components = useComponentsContext()!;
  const { editor, block } = useHandleBlock();
  const portal = usePortalElement() ?? null;
  if (!block || !("backgroundColor" in (block.props ?? {}))) return null;
  const colours = ["default", ...kHighlights];
  return (
    <Components.Generic.Menu.Root position="right" sub portalElement={portal}>
      <Components.Generic.Menu.Trigger sub>
        <Components.Generic.Menu.Item className="bn-menu-item" subTrigger>
          Color
        </Components.Generic.Menu.Item>
      </Components.Generic.Menu.Trigger>
      <Components.Generic.Menu.Dropdown sub className="bn-menu-dropdown">
        {colours.map((colour) => (
          <Components.Generic.Menu.Item
            key={colour}
            className="bn-menu-item"
            checked={(block.props as { backgroundColor?: string }).backgroundColor === colour}
            onClick={() =>
              editor.updateBlock(block, { props: { backgroundColor: colour } } as never)
            }
          >
            {colour === "default" ? "Default" : colour[0]!.toUpperCase() + colour.slice(1)}
          </Components.Generic.Menu.Item>
        ))}
      </Components.Generic.Menu.Dropdown>
    </Components.Generic.Menu.Root>
  );
}

/** The link to a block of this note: the page's address with "#b=<id>". */
export function blockLink(origin: string, path: string, search: string, blockId: string): string {
  return `${origin}${path}${search}#b=${blockId}`;
}

function CopyLinkItem({ noteId, notify }: { noteId: string | null; notify(text: string): void }) {
  const Components = useComponentsContext()!;
  const { block } = useHandleBlock();
  if (!block || noteId === null) return null;
  return (
    <Components.Generic.Menu.Item
      className="bn-menu-item"
      onClick={() => {
        const { origin, pathname, search } = window.location;
        void navigator.clipboard?.writeText(blockLink(origin, pathname, search, block.id)).then(
          () => notify(kSideMenuTexts.copied),
          () => undefined,
        );
      }}
    >
      Copy link to block
    </Components.Generic.Menu.Item>
  );
}

function TableHeaderItems() {
  const Components = useComponentsContext()!;
  const { editor, block } = useHandleBlock();
  if (!block || block.type !== "table") return null;
  const content = block.content as unknown as { headerRows?: number; headerCols?: number };
  const flip = (key: "headerRows" | "headerCols") =>
    editor.updateBlock(block, {
      content: { ...content, [key]: content[key] ? undefined : 1 },
    } as never);
  return (
    <>
      <Components.Generic.Menu.Divider />
      <Components.Generic.Menu.Item
        className="bn-menu-item"
        checked={!!content.headerRows}
        onClick={() => flip("headerRows")}
      >
        Header row
      </Components.Generic.Menu.Item>
      <Components.Generic.Menu.Item
        className="bn-menu-item"
        checked={!!content.headerCols}
        onClick={() => flip("headerCols")}
      >
        Header column
      </Components.Generic.Menu.Item>
    </>
  );
}

export function makeAppSideMenu(noteId: string | null, notify: (text: string) => void) {
  return function AppSideMenu(props: SideMenuProps) {
    return (
      <SideMenu
        {...props}
        dragHandleMenu={() => (
          <DragHandleMenu>
            <DeleteItem />
            <DuplicateItem />
            <TurnIntoItem />
            <ColourItem />
            <CopyLinkItem noteId={noteId} notify={notify} />
            <TableHeaderItems />
          </DragHandleMenu>
        )}
      />
    );
  };
}
