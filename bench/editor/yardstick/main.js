// The yardstick: the same note in a plain CodeMirror page (basicSetup and Markdown), with the
// same open and keystroke measurements as the application.
import { EditorView, basicSetup } from "codemirror";
import { markdown } from "@codemirror/lang-markdown";

const afterNextPaint = (action) =>
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => action();
    channel.port2.postMessage(null);
  });

// note.js, a plain script before this one, holds the note.
performance.mark("yardstick:open");
window.view = new EditorView({ doc: window.NOTE, extensions: [basicSetup, markdown()], parent: document.getElementById("editor") });
afterNextPaint(() => performance.mark("yardstick:shown"));
