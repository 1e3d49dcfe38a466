// Notes the live preview suites open, in the page harness and in the real application.

export const kDrawnNote = [
  "# Weekly plan",
  "",
  "## Tasks",
  "",
  "- [ ] write the report",
  "- [x] book the room",
  "",
  "1. first",
  "   1. nested",
  "      1. deeper",
  "",
  "| Item | Cost \\| note | Done |",
  "|:-----|-----:|:---:|",
  "| paper \\* | 3 | no |",
  "| ink \\\\ | 12 | yes |",
  "",
  "```ts",
  "const total = 3 + 12;",
  "console.log(total);",
  "```",
  "",
  "```mermaid",
  "graph TD",
  "  A[Plan<br>week] --> B[Do]",
  "```",
  "",
  "The **end**.",
].join("\n");

/** A diagram whose labels load `origin`'s addresses as soon as they are laid out. */
export function loadingLabels(origin: string): string[] {
  return [
    "graph TD",
    `  L["<img src='${origin}/label.png'> label"] --> S["<svg><image href='${origin}/label-image.png' width='9' height='9'></image></svg> picture"]`,
    `  S --> T["<span style='background-image:url(${origin}/label-style.png)'>styled</span>"]`,
    `  T --> U["#lt;img src='${origin}/label-entity.png'#gt; entity"]`,
  ];
}

/**
 * Everything a note could try to run or fetch, aimed at `origin` (a loopback server that counts
 * requests). Its third diagram draws: its labels are what would load while it is laid out.
 */
export function hostileNote(origin: string): string {
  return [
    "# Hostile",
    "",
    "<script>window.__pwned = 'block script'</script>",
    "",
    `<img src="${origin}/block.png" onerror="window.__pwned = 'block img'">`,
    "",
    `inline <script>window.__pwned = 'inline script'</script> and <img src="${origin}/inline.png" onerror="window.__pwned = 'inline img'">`,
    "",
    `![picture](${origin}/markdown.png)`,
    "",
    "| link |",
    "|---|",
    "| [click](javascript:window.__pwned='cell') |",
    "",
    "```mermaid",
    `%%{init: {"securityLevel": "loose", "themeCSS": "@import url(${origin}/theme.css); .node { fill: red }"}}%%`,
    "graph TD",
    `  A[Start] --> B[End]`,
    `  C@{ img: "${origin}/node.png", label: "node", pos: "t", w: 60, h: 60 }`,
    "  click A call alert(1)",
    `  click B "javascript:window.__pwned='click'"`,
    "```",
    "",
    "```mermaid",
    "graph LR",
    "  X --> Y",
    `  style X fill:url(${origin}/fill.svg)`,
    "```",
    "",
    // Labels and styles that load while the drawing is laid out, before any cleaning of the result.
    "```mermaid",
    `%%{init: {"dompurifyConfig": {"ALLOWED_TAGS": ["img", "image", "svg", "span"], "ALLOWED_ATTR": ["src", "href", "style"]}}}%%`,
    ...loadingLabels(origin),
    "```",
    "",
    "end",
  ].join("\n");
}
