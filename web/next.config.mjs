// Static export: the native side embeds web/out and serves it from the app's own scheme, so
// nothing here may need a server at run time or a download at build time.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

// The About section shows the pages' own version, the one package.json carries.
const { version } = JSON.parse(
  readFileSync(fileURLToPath(import.meta.resolve("./package.json")), "utf8"),
);

/** @type {import('next').NextConfig} */
const nextConfig = {
  output: "export",
  images: { unoptimized: true },
  env: { NEXT_PUBLIC_ORVANE_APP_VERSION: version },
  // A fixed id keeps two builds of the same sources byte-identical, so the embedded asset table
  // changes only when the pages do. Chunk names carry their own content hashes.
  generateBuildId: async () => "orvane",
  turbopack: {
    resolveAlias: {
      // Its browser build decodes character references through `document`, which the Markdown
      // pipeline's worker does not have; the plain build uses its own table.
      "decode-named-character-reference":
        "./node_modules/decode-named-character-reference/index.js",
    },
  },
};

export default nextConfig;
