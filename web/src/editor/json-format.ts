// JSON checked and re-printed by our own tokenizer, never through JSON.parse: every token keeps
// its source text, so big integers, "1.0" and repeated keys come out exactly as they went in,
// and an error carries its offset on every engine (JavaScriptCore's JSON.parse messages carry
// no position).

export type JsonCheck = { ok: true; body: string } | { ok: false; offset: number };

type Token = { kind: "punct" | "string" | "number" | "literal"; text: string; at: number };

class JsonError {
  constructor(readonly offset: number) {}
}

const kNumber = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const kLiteral = /true|false|null/y;
const kWhite = /[ \t\n\r]*/y;

function tokenize(text: string): Token[] {
  const tokens: Token[] = [];
  let i = 0;
  const skipWhite = () => {
    kWhite.lastIndex = i;
    kWhite.exec(text);
    i = kWhite.lastIndex;
  };
  for (skipWhite(); i < text.length; skipWhite()) {
    const c = text[i]!;
    if ("{}[]:,".includes(c)) {
      tokens.push({ kind: "punct", text: c, at: i++ });
    } else if (c === '"') {
      const start = i++;
      for (;;) {
        if (i >= text.length) throw new JsonError(text.length);
        const d = text.charCodeAt(i);
        if (d === 0x22) break;
        if (d < 0x20) throw new JsonError(i);
        if (d === 0x5c) {
          const e = text[i + 1];
          if (e === "u") {
            if (!/^[0-9a-fA-F]{4}$/.test(text.slice(i + 2, i + 6))) throw new JsonError(i);
            i += 6;
          } else if (e !== undefined && '"\\/bfnrt'.includes(e)) i += 2;
          else throw new JsonError(i);
        } else i++;
      }
      i++;
      tokens.push({ kind: "string", text: text.slice(start, i), at: start });
    } else {
      const pattern = c === "-" || (c >= "0" && c <= "9") ? kNumber : kLiteral;
      pattern.lastIndex = i;
      const match = pattern.exec(text);
      if (!match) throw new JsonError(i);
      const end = pattern.lastIndex;
      // "01" or "1x": the number must stop at a delimiter.
      if (end < text.length && !/[\s{}[\]:,]/.test(text[end]!)) throw new JsonError(end);
      tokens.push({ kind: pattern === kNumber ? "number" : "literal", text: match[0], at: i });
      i = end;
    }
  }
  return tokens;
}

/** Checks the grammar over the tokens; answers where the first wrong token (or the end) is. */
function checkGrammar(tokens: Token[], end: number): void {
  let k = 0;
  const at = () => tokens[k]?.at ?? end;
  const expect = (text: string) => {
    if (tokens[k]?.text !== text || tokens[k]?.kind !== "punct") throw new JsonError(at());
    k++;
  };
  const value = (): void => {
    const token = tokens[k];
    if (!token) throw new JsonError(end);
    if (token.kind !== "punct") {
      k++;
      return;
    }
    if (token.text === "{") {
      k++;
      if (tokens[k]?.text === "}") return void k++;
      for (;;) {
        if (tokens[k]?.kind !== "string") throw new JsonError(at());
        k++;
        expect(":");
        value();
        if (tokens[k]?.text === ",") k++;
        else return expect("}");
      }
    }
    if (token.text === "[") {
      k++;
      if (tokens[k]?.text === "]") return void k++;
      for (;;) {
        value();
        if (tokens[k]?.text === ",") k++;
        else return expect("]");
      }
    }
    throw new JsonError(token.at);
  };
  value();
  if (k < tokens.length) throw new JsonError(tokens[k]!.at);
}

function print(tokens: Token[]): string {
  let out = "";
  let depth = 0;
  const newline = () => `\n${"  ".repeat(depth)}`;
  tokens.forEach((token, k) => {
    const next = tokens[k + 1];
    if (token.kind !== "punct") return void (out += token.text);
    switch (token.text) {
      case "{":
      case "[": {
        const close = token.text === "{" ? "}" : "]";
        if (next?.text === close) out += token.text;
        else {
          depth++;
          out += token.text + newline();
        }
        return;
      }
      case "}":
      case "]": {
        const previous = tokens[k - 1];
        if (previous?.text === (token.text === "}" ? "{" : "[")) out += token.text;
        else {
          depth--;
          out += newline() + token.text;
        }
        return;
      }
      case ",":
        out += `,${newline()}`;
        return;
      case ":":
        out += ": ";
        return;
    }
  });
  return out;
}

export function formatJson(text: string): JsonCheck {
  try {
    const tokens = tokenize(text);
    checkGrammar(tokens, text.length);
    const ending = /\r?\n$/.exec(text)?.[0] ?? "";
    return { ok: true, body: print(tokens) + (ending ? "\n" : "") };
  } catch (error) {
    if (error instanceof JsonError) return { ok: false, offset: error.offset };
    throw error;
  }
}
