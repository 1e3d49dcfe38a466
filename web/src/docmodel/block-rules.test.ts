import { describe, expect, test } from "vitest";
import { fromMarkdown } from "./block-reader";
import { shape, type Shape } from "./testing/shapes";

// Reader rules by number, each with the neighbour it must win or lose against.
const kRules: [name: string, md: string, blocks: Shape[]][] = [
  [
    "2 fence beats everything inside it",
    "```\n# h\n> q\n- l\n```",
    [["codeBlock", "# h\n> q\n- l", { language: "" }]],
  ],
  [
    "2 closing fence needs the same character and no fewer",
    "~~~~\n```\n~~~\n~~~~~ \nafter",
    [
      ["codeBlock", "```\n~~~", { language: "" }],
      ["paragraph", "after"],
    ],
  ],
  [
    "2 unclosed fence runs to the end",
    "   ```py \ncode\n\nmore",
    [["codeBlock", "code\n\nmore", { language: "py" }]],
  ],
  ["2 four spaces is not a fence", "    ```\nx", [["paragraph", "``` x"]]],
  ["3 math before heading", "$$\n# not heading\n$$", [["math", "# not heading"]]],
  [
    "8 toggle children skip a fenced </details>",
    "<details>\n```\n</details>\n```\n</details>\nout",
    [
      ["toggle", "", {}, [["codeBlock", "</details>", { language: "" }]]],
      ["paragraph", "out"],
    ],
  ],
  [
    "8 unclosed toggle runs to the end",
    "<details><summary>S *b*</summary>\nx",
    [["toggle", "S /b/", {}, [["paragraph", "x"]]]],
  ],
  [
    "9 heading needs a space after the hashes",
    "#tag\n# ok",
    [
      ["paragraph", "#tag"],
      ["heading", "ok", { level: 1 }],
    ],
  ],
  [
    "10 divider before a bullet",
    "- - -\n---\n* * *",
    [
      ["bulletListItem", "- -"],
      ["divider", ""],
      ["bulletListItem", "/ /"],
    ],
  ],
  [
    "11 a quote's first line is its text, even a fence",
    "> ```\n> # in code\n> ```",
    [
      [
        "quote",
        "```",
        {},
        [
          ["heading", "in code", { level: 1 }],
          ["codeBlock", "", { language: "" }],
        ],
      ],
    ],
  ],
  [
    "11 fence in quote children",
    "> q\n> ```\n> # in code\n> ```",
    [["quote", "q", {}, [["codeBlock", "# in code", { language: "" }]]]],
  ],
  [
    "11 callout name rules",
    "> [!1x] no\n\n> [!Ab_-9]\n> body",
    [
      ["quote", "[!1x] no"],
      ["callout", "", { kind: "ab_-9" }, [["paragraph", "body"]]],
    ],
  ],
  [
    "12 a tab counts as child indentation",
    "- a\n\tb",
    [["bulletListItem", "a", {}, [["paragraph", "b"]]]],
  ],
  [
    "12 children lose common white space in characters",
    "1. a\n    - b\n      c",
    [["numberedListItem", "a", {}, [["bulletListItem", "b", {}, [["paragraph", "c"]]]]]],
  ],
  [
    "12 check item needs a space after ]",
    "- [x](y)\n- [ ]",
    [
      ["bulletListItem", "<x>(y)"],
      ["checkListItem", "", { checked: false }],
    ],
  ],
  ["12 ten digits is not a list item", "1234567890. x", [["paragraph", "1234567890. x"]]],
  [
    "13 table then a keep-marker line takes its id",
    "| a |\n| - |\n| b |\n<!-- keep:T -->\n<!-- keep:U -->",
    [["table", "", { rows: [["a"], ["b"]], id: "T" }]],
  ],
  ["13 no delimiter row, no table", "| a |\n| b |", [["paragraph", "| a | | b |"]]],
  [
    "13 ragged rows are padded to the widest",
    "| a |\n|---|\n| b | c |",
    [
      [
        "table",
        "",
        {
          rows: [
            ["a", ""],
            ["b", "c"],
          ],
          id: "b000000",
        },
      ],
    ],
  ],
  [
    "14 media line without marker is a paragraph; a marker alone is skipped",
    "[f](attachment://1)\n<!-- keep:k -->",
    [["paragraph", "<f>(attachment://1)"]],
  ],
  [
    "14 escapes leave alt text",
    "![a\\]b](<x y>) <!--keep:i1-->",
    [["image", "", { url: "x y", name: "a]b", id: "i1" }]],
  ],
  [
    "15 paragraph ends at a block start",
    "p\n# h\np2\n> q\np3\n<!-- c -->\np4\n| t |\n|---|",
    [
      ["paragraph", "p"],
      ["heading", "h", { level: 1 }],
      ["paragraph", "p2"],
      ["quote", "q"],
      ["paragraph", "p3"],
      ["paragraph", "<!-- c --> p4"],
      ["table", "", { rows: [["t"]], id: "b000006" }],
    ],
  ],
  ["15 paragraph continues over a plain | line", "p\n| a |", [["paragraph", "p | a |"]]],
  ["15 escaped trailing space survives the trim", "a\\ \nb", [["paragraph", "a  b"]]],
];

describe("reader rules in order", () => {
  test.each(kRules)("%s", (_name, md, blocks) => {
    expect(shape(fromMarkdown(md).blocks)).toEqual(blocks);
  });
});
