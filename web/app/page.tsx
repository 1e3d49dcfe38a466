import { AppShell } from "@/components/shell/AppShell";

// The main window's page ("index.html").
export default function Home() {
  return <AppShell />;
}
