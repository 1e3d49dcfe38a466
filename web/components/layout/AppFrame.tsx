"use client";

// The one persistent frame of `/` and `/app/*`: the window's shell with its layout around the
// route's view, so moving between routes keeps the editor mounted. The quick-capture window's
// page brings its own hidden shell and gets no layout.

import { usePathname } from "next/navigation";
import type { ReactNode } from "react";
import { AppShell } from "@/components/shell/AppShell";
import { isCaptureRoute } from "@/src/window";

export function AppFrame({ children }: { children: ReactNode }) {
  const pathname = usePathname() ?? "/";
  if (isCaptureRoute(pathname)) return <>{children}</>;
  return <AppShell>{children}</AppShell>;
}
