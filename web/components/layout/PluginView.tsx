"use client";

import Link from "next/link";
import { useEffect, useState } from "react";

export const kPluginTexts = {
  title: (id: string | null) => (id ? `Extension ${id}` : "Extensions"),
  body: "Custom views aren't available yet.",
  back: "Back to notes",
} as const;

/** `/app/plugin?id=<id>`: a placeholder until extensions exist. */
export function PluginView() {
  const [id, setId] = useState<string | null>(null);
  useEffect(() => setId(new URLSearchParams(window.location.search).get("id")), []);
  return (
    <section className="empty-view">
      <h2>{kPluginTexts.title(id)}</h2>
      <p>{kPluginTexts.body}</p>
      <Link prefetch={false} href="/app/notes">
        {kPluginTexts.back}
      </Link>
    </section>
  );
}
