#!/usr/bin/env node
// The program's own commands and its menus are described once, in src/lib/commands.json; this
// writes the forms the languages need: the C++ rows the dispatcher runs and the menu rows the
// native menu is built from, and the TypeScript table the pages' `invokeNative` types and menu
// ids are derived from.
//
//   generate.mjs TABLE --cpp OUT.cpp        the C++ command rows (the build writes them)
//   generate.mjs TABLE --menu-cpp OUT.cpp   the C++ menu rows (the build writes them)
//   generate.mjs TABLE --write-ts FILE.ts   the TypeScript table (committed, so the pages build
//                                           without the native build)
//   generate.mjs TABLE --check-ts FILE.ts   fails when FILE.ts is not what TABLE gives
//
// Several options may be given at once. A table with an unknown kind, way of running, reply
// form or window rule, or a name given twice, is refused before anything is written; so is a
// menu with an unknown row, an id given twice or an empty label.
import { readFileSync, writeFileSync } from "node:fs";
import { basename } from "node:path";

const KINDS = {
  string: "string",
  "optional string": "optional_string",
  "optional unsigned integer": "optional_u64",
  "array of strings": "string_array",
  "array of byte values": "byte_array",
};
const RUNS = { inline: "InlineCommand", task: "TaskCommand" };
const REPLY_FORMS = { json: "json", bytes: "bytes" };
const WINDOWS = {
  any: "any",
  main: "main",
  capture: "capture",
  "main-windows": "main_windows",
};
// dispatch.cpp indexes rows by name length up to this.
const LONGEST_NAME = 32;

const STANDARD_ITEMS = new Set([
  "about",
  "hide",
  "hide_others",
  "show_all",
  "quit",
  "undo",
  "redo",
  "cut",
  "copy",
  "paste",
  "select_all",
  "minimize",
  "maximize",
]);

function refuse(text) {
  throw new Error(`command table: ${text}`);
}

export function readTable(path) {
  const table = JSON.parse(readFileSync(path, "utf8"));
  if (!Array.isArray(table.commands)) refuse("no `commands` array");
  const seen = new Set();
  for (const command of table.commands) {
    const { name, args, runs, reply, replyForm, windows } = command;
    if (typeof name !== "string" || !/^[a-z][a-z_]*$/.test(name)) {
      refuse(`bad name ${JSON.stringify(name)}`);
    }
    if (name.length > LONGEST_NAME) refuse(`${name}: longer than ${LONGEST_NAME} bytes`);
    if (seen.has(name)) refuse(`${name} given twice`);
    seen.add(name);
    if (typeof args !== "object" || args === null || Array.isArray(args)) {
      refuse(`${name}: args must be an object of key to kind`);
    }
    for (const [key, kind] of Object.entries(args)) {
      if (!/^[A-Za-z][A-Za-z0-9]*$/.test(key)) refuse(`${name}: bad key ${JSON.stringify(key)}`);
      if (!(kind in KINDS)) refuse(`${name}.${key}: unknown kind ${JSON.stringify(kind)}`);
    }
    if (!(runs in RUNS)) refuse(`${name}: runs must be inline or task`);
    if (typeof reply !== "string" || reply === "") refuse(`${name}: no reply type`);
    if (!(replyForm in REPLY_FORMS)) refuse(`${name}: replyForm must be json or bytes`);
    if (!(windows in WINDOWS)) refuse(`${name}: unknown windows ${JSON.stringify(windows)}`);
  }
  return table.commands;
}

/** The menus of the table, checked, with the ids each side needs. */
export function readMenus(path) {
  const { menus } = JSON.parse(readFileSync(path, "utf8"));
  if (typeof menus !== "object" || menus === null) refuse("no `menus` object");
  const { prefixes, passedWithoutItem, bar, tray } = menus;
  const strings = (list, what) => {
    if (!Array.isArray(list) || !list.every((x) => typeof x === "string" && x !== "")) {
      refuse(`menus: ${what} must be an array of texts`);
    }
  };
  strings(prefixes, "prefixes");
  strings(passedWithoutItem, "passedWithoutItem");
  if (!Array.isArray(bar) || !Array.isArray(tray)) refuse("menus: no `bar` or `tray` rows");
  const ids = new Set();
  const items = [];
  const check = (rows, where, inTray) => {
    if (!Array.isArray(rows)) refuse(`menus: ${where} has no rows`);
    for (const row of rows) {
      if (row === "-") continue;
      if (typeof row !== "object" || row === null) refuse(`menus: ${where}: bad row`);
      if ("standard" in row) {
        if (!STANDARD_ITEMS.has(row.standard)) refuse(`menus: unknown standard ${row.standard}`);
      } else if ("submenu" in row) {
        if (typeof row.submenu !== "string") refuse(`menus: ${where}: bad submenu label`);
        if (row.submenu === "" && !(where === "bar" && rows.indexOf(row) === 0)) {
          refuse(`menus: ${where}: only the bar's first submenu has no label`);
        }
        check(row.rows, `${where} > ${row.submenu || "(product)"}`, inTray);
      } else {
        const { label, id, accelerator = "", handled = "page" } = row;
        if (typeof label !== "string" || label === "")
          refuse(`menus: ${where}: item without label`);
        if (typeof id !== "string" || !/^[a-z][a-z0-9-]*(:[a-z0-9-]+)?$/.test(id)) {
          refuse(`menus: ${label}: bad id ${JSON.stringify(id)}`);
        }
        if (typeof accelerator !== "string") refuse(`menus: ${id}: bad accelerator`);
        if (handled !== "page" && handled !== "native") refuse(`menus: ${id}: unknown handled`);
        if (ids.has(id)) refuse(`menus: ${id} given twice`);
        ids.add(id);
        items.push({ id, toPage: !inTray && handled === "page" });
      }
    }
  };
  check(bar, "bar", false);
  check(tray, "tray", true);
  if (bar[0]?.submenu !== "") refuse("menus: the bar's first submenu is the product's, unlabelled");
  for (const id of passedWithoutItem) if (ids.has(id)) refuse(`menus: ${id} is an item's id`);
  const prefixed = (id) => prefixes.some((prefix) => id.startsWith(prefix));
  const toPage = items.filter((item) => item.toPage).map((item) => item.id);
  return {
    prefixes,
    bar,
    tray,
    /** Handed to the pages by name. */
    forwarded: [...toPage.filter((id) => !prefixed(id)), ...passedWithoutItem],
    /** The items' ids under a prefix. */
    prefixed: toPage.filter(prefixed),
  };
}

export function renderMenuCpp(menus, tableName) {
  const cpp = (text) => JSON.stringify(text);
  const arrays = [];
  let count = 0;
  // Children first: a submenu row names an array defined above it.
  const table = (rows) => {
    const lines = rows.map((row) => {
      if (row === "-") return "separator_row()";
      if ("standard" in row) return `standard_row(StandardItem::${row.standard})`;
      if ("submenu" in row) return `submenu_row(${cpp(row.submenu)}, ${table(row.rows)})`;
      const accelerator = row.accelerator ? `, ${cpp(row.accelerator)}` : "";
      return `menu_item_row(${cpp(row.label)}, ${cpp(row.id)}${accelerator})`;
    });
    const name = `kRows${count++}`;
    arrays.push(`constexpr MenuRow ${name}[] = {\n${lines.map((l) => `    ${l},`).join("\n")}\n};`);
    return name;
  };
  const bar = table(menus.bar);
  const tray = table(menus.tray);
  const views = (list) => list.map((id) => `    ${cpp(id)},`).join("\n");
  return [
    `// Generated from ${tableName} by tools/command_table/generate.mjs: edit the table, not this.`,
    '#include "shell/menu_table.hpp"',
    "",
    "namespace orvane::shell {",
    "",
    "namespace {",
    "",
    ...arrays,
    "",
    `constexpr std::string_view kForwardedIds[] = {\n${views(menus.forwarded)}\n};`,
    `constexpr std::string_view kForwardedPrefixes[] = {\n${views(menus.prefixes)}\n};`,
    "",
    "}  // namespace",
    "",
    `std::span<const MenuRow> menu_bar_rows() { return ${bar}; }`,
    `std::span<const MenuRow> tray_rows() { return ${tray}; }`,
    "std::span<const std::string_view> forwarded_menu_ids() { return kForwardedIds; }",
    "std::span<const std::string_view> forwarded_menu_prefixes() { return kForwardedPrefixes; }",
    "",
    "}  // namespace orvane::shell",
    "",
  ].join("\n");
}

export function renderCpp(commands, tableName) {
  const lines = [
    `// Generated from ${tableName} by tools/command_table/generate.mjs: edit the table, not this.`,
    '#include "lib/command_table.hpp"',
    '#include "lib/commands/all_commands.hpp"',
    "",
    "namespace orvane {",
    "",
    "namespace {",
    "",
  ];
  for (const { name, args } of commands) {
    const rules = Object.entries(args).map(([key, kind]) => `{"${key}", ArgKind::${KINDS[kind]}}`);
    if (rules.length > 0) lines.push(`const ArgRule k_${name}_args[] = {${rules.join(", ")}};`);
  }
  lines.push("", "const CommandRow kCommands[] = {");
  for (const { name, args, runs, replyForm, windows } of commands) {
    const argSpan = Object.keys(args).length > 0 ? `k_${name}_args` : "std::span<const ArgRule>{}";
    lines.push(
      `    {"${name}", ${RUNS[runs]}{&commands::${name}}, ${argSpan}, ReplyForm::${REPLY_FORMS[replyForm]}, CommandWindows::${WINDOWS[windows]}},`,
    );
  }
  lines.push(
    "};",
    "",
    "}  // namespace",
    "",
    "std::span<const CommandRow> command_table() { return kCommands; }",
    "",
    "}  // namespace orvane",
    "",
  );
  return lines.join("\n");
}

// The record types the replies name, imported from the hand-kept record shapes.
function recordTypes(commands) {
  const names = new Set();
  for (const { reply } of commands) {
    for (const word of reply.match(/[A-Z][A-Za-z]*/g) ?? []) {
      if (word !== "ArrayBuffer") names.add(word);
    }
  }
  return [...names].sort();
}

export function renderTypeScript(commands, menus, tableName) {
  const lines = [
    `// Generated from ${tableName} by tools/command_table/generate.mjs (--write-ts): edit the`,
    "// table, not this file. The native build and the logic suite fail while it is out of date.",
    "",
    "import type {",
    ...recordTypes(commands).map((name) => `  ${name},`),
    '} from "./commands";',
    "",
    "/** Every native command: its argument keys and kinds, how it runs, its reply form and the",
    " * windows that may call it. */",
    "export const COMMAND_TABLE = {",
  ];
  for (const { name, args, runs, replyForm, windows } of commands) {
    const entries = Object.entries(args);
    lines.push(`  ${name}: {`);
    if (entries.length === 0) {
      lines.push("    args: {},");
    } else {
      lines.push("    args: {");
      for (const [key, kind] of entries) lines.push(`      ${key}: "${kind}",`);
      lines.push("    },");
    }
    lines.push(`    runs: "${runs}",`, `    replyForm: "${replyForm}",`);
    lines.push(`    windows: "${windows}",`, "  },");
  }
  lines.push("} as const;", "", "/** The success value of each command. */");
  lines.push("export interface CommandReplies {");
  for (const { name, reply } of commands) lines.push(`  ${name}: ${reply};`);
  lines.push("}", "");
  // As the pages' formatter lays them out: on one line when it fits.
  const list = (name, ids) => {
    const line = `export const ${name} = [${ids.map((id) => `"${id}"`).join(", ")}] as const;`;
    if (line.length <= 100) return [line];
    return [`export const ${name} = [`, ...ids.map((id) => `  "${id}",`), "] as const;"];
  };
  lines.push(
    "/** The menu ids the native menu hands to the pages by name (`orvane4:menu`). */",
    ...list("MENU_IDS", menus.forwarded),
    "",
    "/** Any id with one of these is handed on too. */",
    ...list("MENU_ID_PREFIXES", menus.prefixes),
    "",
    "/** The menu items' ids under a prefix. */",
    ...list("MENU_PREFIXED_IDS", menus.prefixed),
    "",
  );
  return lines.join("\n");
}

function main(argv) {
  const [tablePath, ...options] = argv;
  if (!tablePath || options.length === 0 || options.length % 2 !== 0) {
    console.error(
      "usage: generate.mjs TABLE [--cpp OUT] [--menu-cpp OUT] [--write-ts FILE] [--check-ts FILE]",
    );
    return 2;
  }
  const commands = readTable(tablePath);
  const menus = readMenus(tablePath);
  const tableName = `src/lib/${basename(tablePath)}`;
  for (let i = 0; i < options.length; i += 2) {
    const [option, file] = [options[i], options[i + 1]];
    if (option === "--cpp") {
      writeFileSync(file, renderCpp(commands, tableName));
    } else if (option === "--menu-cpp") {
      writeFileSync(file, renderMenuCpp(menus, tableName));
    } else if (option === "--write-ts") {
      writeFileSync(file, renderTypeScript(commands, menus, tableName));
    } else if (option === "--check-ts") {
      let current = "";
      try {
        current = readFileSync(file, "utf8");
      } catch {
        // missing: out of date like any other difference
      }
      if (current !== renderTypeScript(commands, menus, tableName)) {
        console.error(
          `${file} is not what ${tableName} gives: run node tools/command_table/generate.mjs ` +
            `${tableName} --write-ts web/src/native/commands.generated.ts`,
        );
        return 1;
      }
    } else {
      console.error(`unknown option ${option}`);
      return 2;
    }
  }
  return 0;
}

if (process.argv[1] && import.meta.url === new URL(`file://${process.argv[1]}`).href) {
  try {
    process.exitCode = main(process.argv.slice(2));
  } catch (error) {
    console.error(error instanceof Error ? error.message : String(error));
    process.exitCode = 1;
  }
}
