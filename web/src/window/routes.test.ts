import { describe, expect, it } from "vitest";
import {
  samePageFragment,
  graphDepth,
  graphFocus,
  isCaptureRoute,
  isEditorRoute,
  noteLink,
  pageTitleOf,
  routedId,
  routedLink,
  routePath,
  startRedirect,
  viewOfPath,
} from "./routes";

describe("route rules", () => {
  it.each([
    ["/index.html", "/"],
    ["/", "/"],
    ["/app/", "/app"],
    ["/app/note?id=x#h", "/app/note"],
    ["/app/notes.html", "/app/notes"],
    ["/app/capture.html", "/app/capture"],
    ["/app//", "/app/"],
  ])("%s is the path %s", (address, path) => expect(routePath(address)).toBe(path));

  it.each([
    ["/app", true, false],
    ["/app/note?id=x", true, false],
    ["/index.html", true, false],
    ["/app/notes", false, false],
    ["/app/capture", false, true],
    ["/app/capture.html", false, true],
    ["/app/capture/", false, true],
  ])("%s: editor %s, capture %s", (address, editor, capture) => {
    expect(isEditorRoute(address)).toBe(editor);
    expect(isCaptureRoute(address)).toBe(capture);
  });
});

describe("the start redirect", () => {
  it.each([
    ["/", true, "/app"],
    ["/index.html", true, "/app"],
    ["/?x=1", true, "/app"],
    ["/", false, null],
    ["/app", true, null],
    ["/app/notes", true, null],
  ] as const)("%s on a phone %s goes to %s", (address, phone, to) =>
    expect(startRedirect(address, phone)).toBe(to),
  );
});

describe("the view of a path", () => {
  it.each([
    ["/app", "blank"],
    ["/app/", "blank"],
    ["/app/note?id=x", "blank"],
    ["/app/notes/", "notes"],
    ["/app/notes", "notes"],
    ["/app/chat", "chat"],
    ["/app/chat/thread", "chat"],
    ["/app/chatx", "blank"],
    ["/app/settings/account", "settings"],
    ["/app/settings", "settings"],
    ["/app/dashboard?x=1", "dashboard"],
    ["/app/review.html", "review"],
    ["/elsewhere", "blank"],
  ])("%s → %s", (path, view) => expect(viewOfPath(path)).toBe(view));

  it.each([
    ["/app/notes", "Notes"],
    ["/app/dashboard", "Home"],
    ["/app/plugin?id=x", "Extension"],
    ["/app/chatx", "Orvane"],
    ["/app", "Blank Note"],
  ])("the title of %s is %s", (path, title) => expect(pageTitleOf(path)).toBe(title));
});

describe("links", () => {
  it("a note's link encodes the id, keeps other keys, never a second id, then the fragment", () => {
    expect(noteLink("fr:r/a b.md")).toBe("/app/note?id=fr%3Ar%2Fa+b.md");
    expect(noteLink("n1", "review=1&id=other&x=2", "top")).toBe("/app/note?id=n1&review=1&x=2#top");
    expect(routedLink("chat", "t-1", undefined, "#m3")).toBe("/app/chat?id=t-1#m3");
  });

  it("reads the id back from an address on the kind's path only", () => {
    expect(routedId("note", noteLink("fr:r/é & ü.md"))).toBe("fr:r/é & ü.md");
    expect(routedId("note", "/app/chat?id=x")).toBeNull();
    expect(routedId("chat", "/app/chat/?id=x")).toBe("x");
  });

  it.each([
    ["note:abc", { kind: "note", id: "abc" }],
    ["object:a:b", { kind: "object", id: "a:b" }],
    ["atom:1", { kind: "atom", id: "1" }],
    ["page:1", null],
    ["note:", null],
    [":x", null],
    [null, null],
  ])("graph focus %s", (text, focus) => expect(graphFocus(text)).toEqual(focus));

  it.each([
    ["1", 1],
    ["3", 3],
    ["2", 2],
    ["4", 2],
    ["", 2],
    [null, 2],
  ])("graph depth %s → %s", (text, depth) => expect(graphDepth(text)).toBe(depth));
});

describe("a fragment on the same page", () => {
  it.each([
    ["orvane://localhost/app/settings/about", "/app/settings/about#shortcuts", "#shortcuts"],
    ["orvane://localhost/app/settings/about.html", "/app/settings/about#shortcuts", "#shortcuts"],
    [
      "orvane://localhost/app/settings/about#shortcuts",
      "/app/settings/about#shortcuts",
      "#shortcuts",
    ],
    ["orvane://localhost/app/notes", "/app/settings/about#shortcuts", null],
    ["orvane://localhost/app/settings/about", "/app/settings/about", null],
    ["orvane://localhost/app/note?id=a", "/app/note?id=b#x", null],
    ["http://127.0.0.1:3000/app/settings/about", "http://example.com/app/settings/about#x", null],
    ["orvane://localhost/app/settings/about", "orvane://other/app/settings/about#x", null],
  ])("from %s to %s: %j", (current, href, fragment) => {
    expect(samePageFragment(current, href)).toBe(fragment);
  });
});
