#!/usr/bin/env node
// The program's own commands are described once, in src/lib/commands.json; this writes the two
// forms the languages need: the C++ rows the dispatcher runs, and the TypeScript table the
// pages' `invokeNative` types are derived from.
//
//   generate.mjs TABLE --cpp OUT.cpp        the C++ rows (the build writes them)
//   generate.mjs TABLE --write-ts FILE.ts   the TypeScript table (committed, so the pages build
//                                           without the native build)
//   generate.mjs TABLE --check-ts FILE.ts   fails when FILE.ts is not what TABLE gives
//
// Several options may be given at once. A table with an unknown kind, way of running, reply
// form or window rule, or a name given twice, is refused before anything is written.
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
const WINDOWS = { any: "any", main: "main", capture: "capture", "main-windows": "main_windows" };
// dispatch.cpp indexes rows by name length up to this.
const LONGEST_NAME = 32;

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
    const argSpan =
      Object.keys(args).length > 0 ? `k_${name}_args` : "std::span<const ArgRule>{}";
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

export function renderTypeScript(commands, tableName) {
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
  return lines.join("\n");
}

function main(argv) {
  const [tablePath, ...options] = argv;
  if (!tablePath || options.length === 0 || options.length % 2 !== 0) {
    console.error("usage: generate.mjs TABLE [--cpp OUT] [--write-ts FILE] [--check-ts FILE]");
    return 2;
  }
  const commands = readTable(tablePath);
  const tableName = `src/lib/${basename(tablePath)}`;
  for (let i = 0; i < options.length; i += 2) {
    const [option, file] = [options[i], options[i + 1]];
    if (option === "--cpp") {
      writeFileSync(file, renderCpp(commands, tableName));
    } else if (option === "--write-ts") {
      writeFileSync(file, renderTypeScript(commands, tableName));
    } else if (option === "--check-ts") {
      let current = "";
      try {
        current = readFileSync(file, "utf8");
      } catch {
        // missing: out of date like any other difference
      }
      if (current !== renderTypeScript(commands, tableName)) {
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
