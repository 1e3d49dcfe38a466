// A view that throws while rendering, inside the layout's view boundary: the page tests switch
// the failure on and off through `window.__viewFails`.

import { createRoot } from "react-dom/client";
import { ViewBoundary } from "@/components/layout/ViewBoundary";

declare global {
  interface Window {
    __viewFails?: boolean;
  }
}

function FlakyView() {
  if (window.__viewFails) throw Object.assign(new Error("the view broke"), { digest: "d1g3st" });
  return <p className="view-content">The view works</p>;
}

createRoot(document.getElementById("root")!).render(
  <>
    <p className="outside">Outside the view</p>
    <ViewBoundary resetKey="one">
      <FlakyView />
    </ViewBoundary>
  </>,
);
