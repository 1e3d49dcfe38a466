import { describe, expect, test } from "vitest";
import { readInline } from "./inline-reader";
import { inlineText } from "./testing/shapes";

// Notation of inlineText: *bold*, /italic/, _underline_, ~strike~, `code`, <link>(href), {mention}.
const kCases: [name: string, input: string, read: string][] = [
  ["1 backslash makes the next character literal", "\\*a\\* \\[b] \\\\", "*a* [b] \\"],
  ["1 trailing backslash stays", "a\\", "a\\"],
  ["2 note mention with label", "[[note:n1|Label]]", "{note:n1|Label}"],
  ["2 label defaults to the id", "[[object:o-9]]", "{object:o-9|o-9}"],
  ["2 escaped : and | belong to id and label", "[[note:a\\:b\\|c|l\\|m]]", "{note:a:b|c|l|m}"],
  ["2 first unescaped : splits kind from id", "[[note:x:y|z]]", "{note:x:y|z}"],
  ["2 unknown kind falls through to a link", "[[page:x]](u)", "<[page:x]>(u)"],
  ["2 no closing ]] is literal", "[[note:x", "[[note:x"],
  ["3 link with balanced brackets and parentheses", "[a [b] c](x(y)z)", "<a [b] c>(x(y)z)"],
  ["3 angle target up to >)", "[t](<a b)c>)", "<t>(a b)c)"],
  ["3 escaped ) does not balance", "[t](a\\)b)", "<t>(a\\)b)"],
  ["3 link content is flattened, styles kept", "[**b** [[note:n|L]] [in](x)](y)", "<*b* L in>(y)"],
  ["3 a ] shown as code does not close the link text", "[a `]` b](c) [`]`", "<a `]` b>(c) [`]`"],
  ["3 ] not followed by ( is literal", "[a] (b)", "[a] (b)"],
  ["3 unbalanced target is literal", "[a](b", "[a](b"],
  ["4 code span", "`a*b*`", "`a*b*`"],
  ["4 N backticks close only on exactly N", "``a`b```c``", "`a`b```c`"],
  ["4 one space each side is stripped", "`` `x` ``", "``x``"],
  ["4 all-space code keeps its spaces", "`  `", "`  `"],
  ["4 unmatched run stays literal", "```a``", "```a``"],
  ["4 backslashes are literal in code", "`a\\`b", "`a\\`b"],
  ["5 bold, italic and strike", "**b** __B__ *i* _I_ ~~s~~", "*b* *B* /i/ /I/ ~s~"],
  ["5 styles nest and reach link text", "**a _b [c](u)_**", "*a **/b /*<*/c/*>(u)"],
  ["5 escaped delimiter does not close", "*a\\*b*", "/a*b/"],
  ["5 unclosed pair is literal", "**a", "**a"],
  ["5 unclosed single is literal", "a*b", "a*b"],
  ["5 single ~ is literal", "~a~", "~a~"],
  ["6 underline", "<u>u</u> <u>open", "_u_ <u>open"],
  ["7 date mention", "on @2024-02-30.", "on {date:2024-02-30|2024-02-30}."],
  ["7 not a date", "@2024-2-3 @abc", "@2024-2-3 @abc"],
  ["8 adjacent nodes of one style merge", "**a****b**c", "*ab*c"],
];

describe("inline rules", () => {
  test.each(kCases)("%s", (_name, input, read) => {
    expect(inlineText(readInline(input))).toBe(read);
  });
});

test("node shapes: styles only when set, code strip, mention fields", () => {
  expect(readInline("a **b** `c`")).toEqual([
    { type: "text", text: "a " },
    { type: "text", text: "b", styles: { bold: true } },
    { type: "text", text: " " },
    { type: "text", text: "c", styles: { code: true } },
  ]);
  expect(readInline("[[date:2024-01-01|New year]]")).toEqual([
    { type: "mention", kind: "date", id: "2024-01-01", label: "New year" },
  ]);
});
