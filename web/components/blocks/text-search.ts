// Finding text in the block editor's visible text: find next/previous, the text handed over by
// search, and the flash that shows where it is. Blocks are found by comparing their id
// attribute, never by putting an id into a selector.

export const kFlashMs = 1700;
export const kLocateWatchMs = 10_000;

function blockElement(root: HTMLElement, id: string): HTMLElement | null {
  for (const element of Array.from(root.querySelectorAll<HTMLElement>("[data-id]")))
    if (element.getAttribute("data-id") === id) return element;
  return null;
}

/**
 * Scrolls a block to the centre and lays a fading highlight over it. The highlight is a box of
 * the surface's own, beside the editor's DOM: the editor redraws any attribute set on its nodes.
 */
function flash(root: HTMLElement, element: HTMLElement) {
  element.scrollIntoView({ block: "center" });
  const box = element.getBoundingClientRect();
  const frame = root.getBoundingClientRect();
  const overlay = root.ownerDocument.createElement("div");
  overlay.className = "block-flash";
  overlay.setAttribute("aria-hidden", "true");
  overlay.dataset.for = element.getAttribute("data-id") ?? "";
  Object.assign(overlay.style, {
    position: "absolute",
    pointerEvents: "none",
    left: `${box.left - frame.left + root.scrollLeft}px`,
    top: `${box.top - frame.top + root.scrollTop}px`,
    width: `${box.width}px`,
    height: `${box.height}px`,
  });
  root.appendChild(overlay);
  setTimeout(() => overlay.remove(), kFlashMs);
}

export function flashBlock(root: HTMLElement, id: string): boolean {
  const element = blockElement(root, id);
  if (element) flash(root, element);
  return element !== null;
}

interface Hit {
  node: Text;
  offset: number;
}

/** The editors' text in `root`, in order: a large note has one editor per drawn segment. */
function textNodes(root: HTMLElement): Text[] {
  const editors = Array.from(root.querySelectorAll<HTMLElement>(".bn-editor"));
  const out: Text[] = [];
  for (const editable of editors.length > 0 ? editors : [root]) {
    const walker = editable.ownerDocument.createTreeWalker(editable, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) out.push(node as Text);
  }
  return out;
}

/**
 * Selects a match and flashes its block. The engine focuses the editor the selection lands in;
 * with `keepFocus` the focus goes back where it was (the find bar, whose next Enter must not
 * reach the note), and the match stays marked as the current one.
 */
function select(hit: Hit, length: number, keepFocus = false): Range {
  const document = hit.node.ownerDocument;
  const range = document.createRange();
  range.setStart(hit.node, hit.offset);
  range.setEnd(hit.node, hit.offset + length);
  const before = document.activeElement;
  const selection = document.getSelection();
  selection?.removeAllRanges();
  // A copy: the engine may tie the range it is given to the selection, which moves to the find
  // bar's input when the focus goes back there; the match answered stays where it is.
  selection?.addRange(range.cloneRange());
  if (keepFocus) {
    const registry = highlightRegistry();
    if (registry) registry.set(kCurrentHighlight, new registry.Highlight(range.cloneRange()));
    if (
      before instanceof HTMLElement &&
      !before.closest(".block-surface") &&
      document.activeElement !== before
    )
      before.focus({ preventScroll: true });
  }
  const block = hit.node.parentElement?.closest<HTMLElement>("[data-id]");
  const root = hit.node.parentElement?.closest<HTMLElement>(".block-surface");
  if (block && root) flash(root, block);
  else hit.node.parentElement?.scrollIntoView({ block: "center" });
  return range;
}

function allHits(root: HTMLElement, query: string): Hit[] {
  const wanted = query.toLocaleLowerCase();
  if (wanted === "") return [];
  const hits: Hit[] = [];
  for (const node of textNodes(root)) {
    const text = (node.nodeValue ?? "").toLocaleLowerCase();
    for (let at = text.indexOf(wanted); at >= 0; at = text.indexOf(wanted, at + 1))
      hits.push({ node, offset: at });
  }
  return hits;
}

const kFindHighlight = "orvane-find";
const kCurrentHighlight = "orvane-find-current";

function highlightRegistry():
  (Map<string, unknown> & { Highlight: new (...ranges: Range[]) => unknown }) | null {
  const registry = (globalThis.CSS as unknown as { highlights?: Map<string, unknown> } | undefined)
    ?.highlights;
  const Highlight = (globalThis as unknown as { Highlight?: new (...ranges: Range[]) => unknown })
    .Highlight;
  return registry && Highlight ? Object.assign(registry, { Highlight }) : null;
}

/**
 * Marks every match in `root`'s drawn text with the page's highlight registry (nothing changes in
 * the editor's own DOM, which it would redraw); an empty query clears the marks. Answers how many.
 */
export function highlightMatches(root: HTMLElement, query: string): number {
  const registry = highlightRegistry();
  if (!registry) return 0;
  const hits = allHits(root, query);
  if (hits.length === 0) {
    registry.delete(kFindHighlight);
    registry.delete(kCurrentHighlight);
    return 0;
  }
  const ranges = hits.map((hit) => {
    const range = root.ownerDocument.createRange();
    range.setStart(hit.node, hit.offset);
    range.setEnd(hit.node, hit.offset + query.length);
    return range;
  });
  registry.set(kFindHighlight, new registry.Highlight(...ranges));
  return ranges.length;
}

/**
 * Selects the next (or previous) match in `root` after `anchor`, in the page's order, or the
 * first (last) without one; a cursor (a collapsed anchor) counts a match that starts at it. The
 * focus stays where it was. Answers the match, or null.
 */
export function findFrom(
  root: HTMLElement,
  query: string,
  backwards: boolean,
  anchor: Range | null,
): Range | null {
  const hits = allHits(root, query);
  const after = (hit: Hit) => {
    if (!anchor) return true;
    const range = root.ownerDocument.createRange();
    range.setStart(hit.node, hit.offset);
    return backwards
      ? range.compareBoundaryPoints(Range.START_TO_START, anchor) < 0
      : range.compareBoundaryPoints(Range.START_TO_END, anchor) >= 0 &&
          !(
            !anchor.collapsed &&
            anchor.startContainer === hit.node &&
            anchor.startOffset === hit.offset
          );
  };
  const ordered = backwards ? [...hits].reverse() : hits;
  const hit = ordered.find(after);
  return hit ? select(hit, query.length, true) : null;
}

/** Shows `text` once it is there (watching changes up to 10 s); `done` either way. Answers a stop. */
export function locateText(root: HTMLElement, text: string, done: () => void): () => void {
  let finished = false;
  const finish = () => {
    if (finished) return;
    finished = true;
    observer.disconnect();
    clearTimeout(timer);
    done();
  };
  const attempt = () => {
    const hit = allHits(root, text)[0];
    if (!hit) return false;
    select(hit, text.length);
    setTimeout(finish, kFlashMs);
    observer.disconnect();
    return true;
  };
  const observer = new MutationObserver(() => void attempt());
  const timer = setTimeout(finish, kLocateWatchMs);
  const frame = requestAnimationFrame(() => {
    if (!attempt()) observer.observe(root, { subtree: true, characterData: true, childList: true });
  });
  return () => {
    cancelAnimationFrame(frame);
    observer.disconnect();
    clearTimeout(timer);
  };
}
