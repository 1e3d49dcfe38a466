// The code bar's languages: the value written after the fence, and the label shown.

export const kCodeLanguages: readonly { value: string; label: string }[] = [
  { value: "", label: "Plain Text" },
  { value: "mermaid", label: "Mermaid" },
  { value: "ts", label: "TypeScript" },
  { value: "js", label: "JavaScript" },
  { value: "tsx", label: "TSX" },
  { value: "jsx", label: "JSX" },
  { value: "json", label: "JSON" },
  { value: "python", label: "Python" },
  { value: "rust", label: "Rust" },
  { value: "go", label: "Go" },
  { value: "java", label: "Java" },
  { value: "c", label: "C" },
  { value: "cpp", label: "C++" },
  { value: "css", label: "CSS" },
  { value: "html", label: "HTML" },
  { value: "markdown", label: "Markdown" },
  { value: "bash", label: "Shell" },
  { value: "sql", label: "SQL" },
  { value: "yaml", label: "YAML" },
  { value: "toml", label: "TOML" },
];

export const kCodeBarTexts = { copy: "Copy", copied: "✓", language: "Code language" } as const;
/** How long the copy button shows its check mark. */
export const kCopiedMs = 1200;

/** The select's options for a block whose info text is `info`, and which one is selected. */
export function codeBarOptions(info: string): {
  options: { value: string; label: string }[];
  selected: string;
} {
  const wanted = info.trim();
  const known = kCodeLanguages.find((language) => language.value === wanted.toLowerCase());
  if (known) return { options: [...kCodeLanguages], selected: known.value };
  return { options: [...kCodeLanguages, { value: wanted, label: wanted }], selected: wanted };
}

export const isDiagramInfo = (info: string) => info.trim().toLowerCase() === "mermaid";
