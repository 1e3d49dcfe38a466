import { describe, expect, it } from "vitest";
import { formatDataFile, lineColumnAt } from "./data-format";
import { formatJson } from "./json-format";

describe("formatDataFile for JSON", () => {
  it.each([
    ['{"a":1}', '{\n  "a": 1\n}'],
    ['{"a":1}\n', '{\n  "a": 1\n}\n'],
    ['{"big":12345678901234567890}', '{\n  "big": 12345678901234567890\n}'],
    ["[1.0, 2.50, -0.0e+10]", "[\n  1.0,\n  2.50,\n  -0.0e+10\n]"],
    ['{"k":1,"k":2}', '{\n  "k": 1,\n  "k": 2\n}'],
    ['{"e":{},"l":[],"n":[{}]}', '{\n  "e": {},\n  "l": [],\n  "n": [\n    {}\n  ]\n}'],
    ['"\\u00e9 \\" \\\\"', '"\\u00e9 \\" \\\\"'],
    ["  true ", "true"],
  ])("re-prints %j token by token", async (text, body) => {
    expect(await formatDataFile("data/x.json", text)).toEqual({
      ok: true,
      body,
      changed: body !== text,
    });
  });

  it("answers changed false for text already in shape", async () => {
    expect(await formatDataFile("x.json", '{\n  "a": [\n    1\n  ]\n}\n')).toMatchObject({
      ok: true,
      changed: false,
    });
  });

  it.each([
    ['{"a":}', 1, 6],
    ['{\n  "a": 1,\n}', 3, 1],
    ['{"a" 1}', 1, 6],
    ["[1,]", 1, 4],
    ["[01]", 1, 3],
    ["[1.]", 1, 3],
    ["[-]", 1, 2],
    ['"tab\there"', 1, 5],
    ['"\\x"', 1, 2],
    ['{"a":1', 1, 7],
    ["", 1, 1],
    ["1 2", 1, 3],
    ["[tru]", 1, 2],
    ["{'a':1}", 1, 2],
    ['{"a":\n\n  nul}', 3, 3],
  ])("finds the error in %j at %i:%i", async (text, line, column) => {
    expect(await formatDataFile("x.json", text)).toEqual({ ok: false, line, column });
  });

  // The engine's own parser, where it names a position, must agree on where the text goes wrong
  // (V8 reports the offset of the first character it refuses, as our tokenizer does).
  it.each(['{"a":}', "[1,]", '{"a" 1}', "[1 2]", '{"a":1,}', "nulls", '{"x": tru}'])(
    "agrees with the engine's position for %j",
    (text) => {
      let engineOffset: number | null = null;
      try {
        JSON.parse(text);
      } catch (error) {
        const message = String((error as Error).message);
        const match = /position (\d+)/i.exec(message);
        if (match) engineOffset = Number(match[1]);
      }
      const ours = formatJson(text);
      expect(ours.ok).toBe(false);
      if (engineOffset !== null && !ours.ok) expect(ours.offset).toBe(engineOffset);
    },
  );
});

describe("formatDataFile for the other data files", () => {
  it("re-prints YAML with its comments, number spellings and several documents", async () => {
    const text =
      "# head\nkey:   0x1F   # hex\nf: 1.0\nbig: 12345678901234567890\nlist:\n    - a\n    - b\n---\nsecond: doc\n";
    const answer = await formatDataFile("c.yaml", text);
    expect(answer).toEqual({
      ok: true,
      changed: true,
      body: "# head\nkey: 0x1F # hex\nf: 1.0\nbig: 12345678901234567890\nlist:\n  - a\n  - b\n---\nsecond: doc\n",
    });
  });

  it("does not expand aliases while formatting YAML", async () => {
    const bomb =
      'a: &a ["x","x","x","x","x","x","x","x","x"]\nb: &b [*a,*a,*a,*a,*a,*a,*a,*a,*a]\nc: &c [*b,*b,*b,*b,*b,*b,*b,*b,*b]\nd: [*c,*c,*c,*c,*c,*c,*c,*c,*c]\n';
    const answer = await formatDataFile("bomb.yml", bomb);
    expect(answer.ok).toBe(true);
    if (answer.ok) expect(answer.body.length).toBeLessThan(bomb.length * 2);
  });

  it.each([
    ["a.yaml", "a: b: c\n", 1, 4],
    ["a.yml", "ok: 1\n---\n- [unclosed\n", 4, 1],
    ["a.toml", 'title = "x"\nbad = \n', 2, 7],
    ["a.xml", "<a>\n  <b></a>\n", 2, 6],
    ["a.xml", "<a checked>x</a>", 1, 4],
    ["a.csv", 'a,b\n"open,c\nd,e', 3, 4],
    ["a.csv", 'a,b"c\n', 1, 4],
    ["a.csv", '"q"x,b\n', 1, 4],
    ["notes.md", "# x", 1, 1],
    ["x.txt", "{}", 1, 1],
  ])("%s %j fails at %i:%i", async (path, text, line, column) => {
    expect(await formatDataFile(path, text)).toEqual({ ok: false, line, column });
  });

  it.each([
    ["a.toml", 'title = "x"\n[t]\nk = 1\n'],
    ["a.xml", '<?xml version="1.0"?>\n<a x="1"><b/></a>\n'],
    ["a.csv", 'a,"b ""q"", c"\r\n1,2\n'],
    ["a.csv", ""],
  ])("%s %j is valid and kept as it is", async (path, text) => {
    expect(await formatDataFile(path, text)).toEqual({ ok: true, body: text, changed: false });
  });

  it("counts lines and columns from 1", () => {
    expect(lineColumnAt("ab\ncd\r\nef", 9)).toEqual({ line: 3, column: 3 });
    expect(lineColumnAt("", 0)).toEqual({ line: 1, column: 1 });
  });
});
