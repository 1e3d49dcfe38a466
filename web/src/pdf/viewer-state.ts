// The viewer's own state and every change to it, as one reducer: the component only renders it
// and turns events into actions. Effects (saving the preference, closing, laying out again) are
// the component's, told by what changed.

import { stepZoom, type FitMode } from "./geometry";
import { kInkColours, type InkTool } from "./stroke";

export const kImmersiveKey = "orvane4.pdf.immersive";

export interface ViewerState {
  zoom: number;
  fit: FitMode;
  drawing: boolean;
  tool: InkTool;
  colour: string;
  immersive: boolean;
  chrome: boolean;
}

export type ViewerAction =
  | { type: "zoom-in" }
  | { type: "zoom-out" }
  | { type: "zoom-reset" }
  | { type: "toggle-fit" }
  | { type: "toggle-drawing" }
  | { type: "stop-drawing" }
  | { type: "toggle-immersive" }
  | { type: "leave-immersive" }
  | { type: "tool"; tool: InkTool }
  | { type: "colour"; colour: string }
  | { type: "chrome"; shown: boolean }
  | { type: "toggle-chrome" };

/** Only a stored "0" starts the viewer outside full screen. */
export function initialViewerState(storedImmersive: string | null): ViewerState {
  return {
    zoom: 1,
    fit: "width",
    drawing: false,
    tool: "pen",
    colour: kInkColours[0],
    immersive: storedImmersive !== "0",
    chrome: true,
  };
}

export function viewerReducer(state: ViewerState, action: ViewerAction): ViewerState {
  switch (action.type) {
    case "zoom-in":
      return { ...state, zoom: stepZoom(state.zoom, 1), chrome: true };
    case "zoom-out":
      return { ...state, zoom: stepZoom(state.zoom, -1), chrome: true };
    case "zoom-reset":
      return { ...state, zoom: 1, chrome: true };
    case "toggle-fit":
      return { ...state, fit: state.fit === "width" ? "page" : "width", zoom: 1 };
    case "toggle-drawing":
      return { ...state, drawing: !state.drawing, chrome: true };
    case "stop-drawing":
      return { ...state, drawing: false, chrome: true };
    case "toggle-immersive":
      return { ...state, immersive: !state.immersive, chrome: true };
    case "leave-immersive":
      return { ...state, immersive: false, chrome: true };
    case "tool":
      return { ...state, tool: action.tool };
    case "colour":
      // A colour is for drawing: choosing one while erasing picks the pen up again.
      return {
        ...state,
        colour: action.colour,
        tool: state.tool === "eraser" ? "pen" : state.tool,
      };
    case "chrome":
      return { ...state, chrome: action.shown || state.drawing };
    case "toggle-chrome":
      return { ...state, chrome: !state.chrome };
  }
}
