import { describe, expect, it } from "vitest";
import {
  continueList,
  indentListOrCode,
  inputRule,
  outdentList,
  selectCodeBlock,
  tableTrigger,
} from "./commands";
import { kFormatCommands } from "./menu-commands";
import { apply, stateOf, show } from "./testing/notation";

const run = (id: string) => {
  const command = kFormatCommands[id];
  if (!command) throw new Error(`no command ${id}`);
  return command;
};

describe("menu formatting commands on the editor state", () => {
  // [menu id, before, after]; "^" a cursor, «…» a selection.
  const cases: [string, string, string | null][] = [
    // headings
    ["fmt:h2", "# Title^", "## Title^"],
    ["fmt:h2", "## Title^", "Title^"],
    ["fmt:p", "### Deep^", "Deep^"],
    ["fmt:h1", "plain^", "# plain^"],
    ["fmt:h3", "«a\nb»", "### «a\n### b»"],
    ["fmt:h1", "^a\nb\n^c", "# ^a\nb\n# ^c"],
    ["fmt:p", "no heading^", null],
    ["fmt:h1", "#hashtag^", "# #hashtag^"],
    // wraps
    ["fmt:bold", "a **bo^ld** b", "a bo^ld b"],
    ["fmt:bold", "a «word» b", "a **«word»** b"],
    ["fmt:bold", "a ^ b", "a **^** b"],
    ["fmt:bold", "a **«word»** b", "a «word» b"],
    ["fmt:bold", "a «**word**» b", "a «word» b"],
    ["fmt:italic", "an *it^alic* word", "an it^alic word"],
    ["fmt:code", "run `c^md` now", "run c^md now"],
    ["fmt:code", "«x» and «y»", "`«x»` and `«y»`"],
    // strike has no syntax node: the text around the selection decides
    ["fmt:strike", "«gone»", "~~«gone»~~"],
    ["fmt:strike", "~~«gone»~~", "«gone»"],
    ["fmt:strike", "«~~gone~~»", "«gone»"],
    ["fmt:strike", "~~go^ne~~", "~~go~~^~~ne~~"],
    // line prefixes
    ["fmt:bullet", "- item^", "item^"],
    ["fmt:bullet", "1. first^", "- 1. first^"],
    ["fmt:bullet", "- [ ] task^", "- - [ ] task^"],
    ["fmt:bullet", "«a\n- b»", "- «a\nb»"],
    ["fmt:numbered", "plain^", "1. plain^"],
    ["fmt:numbered", "12. twelve^", "twelve^"],
    ["fmt:todo", "- [x] done^", "done^"],
    ["fmt:todo", "* [X] done^", "done^"],
    ["fmt:todo", "open^", "- [ ] open^"],
    ["fmt:quote", "> said^", "said^"],
    ["fmt:quote", "said^", "> said^"],
    // divider and link
    ["fmt:divider", "text^", "text\n\n---\n^"],
    ["fmt:divider", "^", "---\n^"],
    ["fmt:divider", "«one\ntwo» three", "one\ntwo three\n\n---\n^"],
    ["fmt:link", "see «docs» here", "see [docs](«url») here"],
  ];
  it.each(cases)("%s on %j gives %j", (id, before, after) => {
    expect(apply(before, run(id))).toBe(after);
  });

  it("does nothing for a link with an empty main selection", () => {
    expect(run("fmt:link")(stateOf("see ^ here"))).toBeNull();
  });
});

describe("Enter, Tab and the input rules", () => {
  const enter: [string, string | null][] = [
    ["3. third^", "3. third\n4. ^"],
    ["- item^", "- item\n- ^"],
    ["  * nested^", "  * nested\n  * ^"],
    ["- [x] done^", "- [x] done\n- [ ] ^"],
    ["9.  wide^", "9.  wide\n10.  ^"],
    ["- split^here", "- split\n- ^here"],
    ["- ^", "^"],
    ["  -^", "  ^"],
    ["3.^", "^"],
    ["- [ ] ^", "^"],
    // not list items: the default Enter runs
    ["1) paren^", null],
    ["plain^", null],
    ["-^ item", null],
    ["«- a»", null],
    ["```\n- in code^\n```", null],
  ];
  it.each(enter)("Enter on %j gives %j", (before, after) => {
    expect(apply(before, continueList)).toBe(after);
  });

  it.each(["/table^", "/TABLE  ^", "/Table^"])(
    "Enter on %j empties the line for the table dialog",
    (before) => {
      expect(apply(`x\n${before}`, tableTrigger)).toBe("x\n^");
    },
  );
  it.each(["/tables^", " /table^", "«/table»"])("Enter on %j is no table trigger", (before) => {
    expect(apply(before, tableTrigger)).toBeNull();
  });

  const tab: [string, string | null][] = [
    ["- a^", "    - a^"],
    ["«- a\nplain\n2. b»", "    «- a\nplain\n    2. b»"],
    ["plain^", null],
    ["```js\nlet^\n```", "```js\nlet  ^\n```"],
  ];
  it.each(tab)("Tab on %j gives %j", (before, after) => {
    expect(apply(before, indentListOrCode)).toBe(after);
  });

  const shiftTab: [string, string | null][] = [
    ["      - a^", "  - a^"],
    ["  1. a^", "1. a^"],
    ["- a^", null],
    ["    plain^", null],
  ];
  it.each(shiftTab)("Shift-Tab on %j gives %j", (before, after) => {
    expect(apply(before, outdentList)).toBe(after);
  });

  it("selects the code of a fenced block first, then leaves Mod-a to the default", () => {
    const state = stateOf("x\n```\nco^de\nmore\n```\ny");
    const selected = state.update(selectCodeBlock(state)!).state;
    expect(show(selected)).toBe("x\n```\n«code\nmore»\n```\ny");
    expect(selectCodeBlock(selected)).toBeNull();
    expect(selectCodeBlock(stateOf("out^side"))).toBeNull();
  });

  const typed: [string, string, string | null][] = [
    ["[]^", " ", "- [ ] ^"],
    ["  []^", " ", "  - [ ] ^"],
    ["- []^", " ", "- [ ] ^"],
    ["a []^", " ", null],
    ["``^", "`", "```\n^\n```"],
    ["``^x", "`", null],
    [" ``^", "`", null],
    ["```\n``^\n```", "`", null],
    ["2. b^", "\n", "2. b\n3. ^"],
  ];
  it.each(typed)("typing %j after %j gives %j", (before, text, after) => {
    expect(
      apply(before, (state) =>
        inputRule(state, state.selection.main.from, state.selection.main.to, text),
      ),
    ).toBe(after);
  });
});
