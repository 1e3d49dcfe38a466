import type { Metadata } from "next";
import type { ReactNode } from "react";
import { FirstVisit } from "@/components/account/FirstVisit";
import { AppFrame } from "@/components/layout/AppFrame";
import { EditorPreferencesRoot } from "@/components/settings/EditorPreferencesRoot";
import "./globals.css";

export const metadata: Metadata = { title: "Orvane" };

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="en">
      <body>
        <FirstVisit />
        <EditorPreferencesRoot />
        <AppFrame>{children}</AppFrame>
      </body>
    </html>
  );
}
