// Serves the static export on a loopback port, the way the app's own scheme serves it: a file
// for its exact path, 404 otherwise; the website's service settings answer none.

import { createReadStream, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";

const kTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".wasm": "application/wasm",
};

export interface StaticServer {
  origin: string;
  close(): Promise<void>;
}

/** Serves the first of the folders that holds the requested path. */
export async function serveStatic(...roots: string[]): Promise<StaticServer> {
  const bases = roots.map((root) => normalize(root) + sep);
  const isFile = (file: string, base: string) => {
    try {
      return file.startsWith(base) && statSync(file).isFile();
    } catch {
      return false;
    }
  };
  const server: Server = createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    if (pathname === "/api/service-config") {
      // A website without an online service: the pages run cloud-off.
      response.writeHead(200, { "content-type": "application/json" }).end("{}");
      return;
    }
    const file = bases
      .map((base) => normalize(join(base, pathname === "/" ? "index.html" : pathname)))
      .find((candidate, i) => isFile(candidate, bases[i]!));
    if (!file) {
      response.writeHead(404, { "content-type": "text/plain" }).end("not found");
      return;
    }
    response.writeHead(200, {
      "content-type": kTypes[extname(file)] ?? "application/octet-stream",
    });
    createReadStream(file).pipe(response);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
