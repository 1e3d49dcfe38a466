// The export dialog's PDF: the document is loaded into an invisible frame and the page prints
// the frame once it has loaded, so the print dialog's "save as PDF" choice writes it. The frame's
// document carries no script (the parent prints it), and the sandbox keeps it from running any
// while still letting the parent reach it and open the print dialog. The native bridge is
// injected into the top frame only, so the frame cannot call native commands either.

export const kFrameSandbox = "allow-same-origin allow-modals";
export const kFrameRemoveAfterPrintMs = 500;
export const kFrameLifetimeMs = 60_000;

export interface FrameDeps {
  document: Document;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}

/** Settles once the print dialog has been opened (or the frame gave up); the frame goes later. */
export function printInFrame(html: string, deps: FrameDeps): Promise<void> {
  const doc = deps.document;
  const frame = doc.createElement("iframe");
  frame.setAttribute("sandbox", kFrameSandbox);
  frame.setAttribute("aria-hidden", "true");
  frame.tabIndex = -1;
  frame.style.cssText =
    "position:fixed;right:0;bottom:0;width:0;height:0;border:0;opacity:0;pointer-events:none";
  let removed = false;
  const remove = () => {
    if (removed) return;
    removed = true;
    deps.clearTimeout(lifetime);
    frame.remove();
  };
  const lifetime = deps.setTimeout(remove, kFrameLifetimeMs);
  return new Promise((done, fail) => {
    frame.addEventListener(
      "load",
      () => {
        const view = frame.contentWindow;
        if (!view) {
          remove();
          fail(new Error("the print frame did not load"));
          return;
        }
        const later = () => deps.setTimeout(remove, kFrameRemoveAfterPrintMs);
        view.addEventListener("afterprint", later, { once: true });
        try {
          // Returns once the dialog closes where printing is modal, at once where it is not.
          view.print();
          done();
        } catch (error) {
          remove();
          fail(error);
        }
      },
      { once: true },
    );
    frame.srcdoc = html;
    doc.body.appendChild(frame);
  });
}
