// Text and attribute values in HTML that the pages build themselves.

const kEntities: Readonly<Record<string, string>> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
};

export function escapeHtml(text: string): string {
  return String(text ?? "").replace(/[&<>"']/g, (c) => kEntities[c]!);
}
