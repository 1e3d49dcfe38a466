"use client";

// The one persistent frame of `/` and `/app/*`: the window's shell with its layout around the
// route's view, so moving between routes keeps the editor mounted. The quick-capture window's
// page brings its own hidden shell and gets no layout; the sign-in pages stand on their own.

import { usePathname } from "next/navigation";
import type { ReactNode } from "react";
import { AccountSheetHost } from "@/components/account/AccountSheetHost";
import { AppGate } from "@/components/auth/AppGate";
import { AppShell } from "@/components/shell/AppShell";
import { isSignInPageRoute } from "@/src/account";
import { isCaptureRoute } from "@/src/window";

export function AppFrame({ children }: { children: ReactNode }) {
  const pathname = usePathname() ?? "/";
  if (isCaptureRoute(pathname) || isSignInPageRoute(pathname)) return <>{children}</>;
  return (
    <AppGate path={pathname}>
      <AccountSheetHost>
        <AppShell>{children}</AppShell>
      </AccountSheetHost>
    </AppGate>
  );
}
