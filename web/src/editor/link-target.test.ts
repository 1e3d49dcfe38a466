import { describe, expect, it } from "vitest";
import { linkOpening } from "./link-target";

describe("what a link's target opens", () => {
  it.each([
    ["https://example.com/a?b=1", "https://example.com/a?b=1"],
    ["http://example.com", "http://example.com"],
    ["HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"],
    ["<https://example.com/x y>", "https://example.com/x y"],
    ["www.example.com", "https://www.example.com"],
    ["<www.example.com/page>", "https://www.example.com/page"],
    ["mailto:ada@example.com", "mailto:ada@example.com"],
    ["plan.md", null],
    ["notes/a.md", null],
    ["#top", null],
    ["example.com", null],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["data:text/html,<script>alert(1)</script>", null],
    ["file:///etc/passwd", null],
    ["vbscript:x", null],
    ["ftp://example.com", null],
    ["mailto:", null],
    ["https://", null],
    ["", null],
  ])("%j opens %j", (target, opened) => {
    expect(linkOpening(target)).toEqual({ open: opened });
  });
});
