// A relay in front of the test service for the session benchmark: it passes every request and
// answer through unchanged, notes each one (when it came, method, path with query, status), and
// can hold each request back for a set time before passing it on, so a round trip on loopback
// can stand in for one over a network.

import { Agent, createServer, request } from "node:http";
import type { AddressInfo } from "node:net";

export interface RelayedRequest {
  /** Date.now() when the request reached the relay. */
  at: number;
  method: string;
  path: string;
  status: number;
  /** Date.now() when the service's answer came back to the relay. */
  answeredAt: number;
}

export interface Relay {
  /** Where the application is pointed instead of the service. */
  origin: string;
  /** Added before each request is passed on (0: passed at once). */
  delayMs: number;
  /** Every request passed on, in the order their answers came. */
  seen: RelayedRequest[];
  stop(): Promise<void>;
}

export async function startRelay(target: string): Promise<Relay> {
  const upstream = new URL(target);
  const agent = new Agent({ keepAlive: true });
  const seen: RelayedRequest[] = [];
  const relay = { delayMs: 0, seen } as Relay;
  const server = createServer((incoming, outgoing) => {
    const at = Date.now();
    const body: Buffer[] = [];
    incoming.on("data", (chunk: Buffer) => body.push(chunk));
    incoming.on("end", () => {
      const pass = () => {
        const forward = request(
          {
            host: upstream.hostname,
            port: upstream.port,
            method: incoming.method,
            path: incoming.url,
            headers: { ...incoming.headers, host: upstream.host },
            agent,
          },
          (answer) => {
            seen.push({
              at,
              method: incoming.method ?? "?",
              path: incoming.url ?? "?",
              status: answer.statusCode ?? 0,
              answeredAt: Date.now(),
            });
            outgoing.writeHead(answer.statusCode ?? 502, answer.headers);
            answer.pipe(outgoing);
          },
        );
        forward.on("error", (error) => {
          seen.push({
            at,
            method: incoming.method ?? "?",
            path: incoming.url ?? "?",
            status: 0,
            answeredAt: Date.now(),
          });
          outgoing.writeHead(502, { "content-type": "text/plain" });
          outgoing.end(`relay: ${error.message}`);
        });
        forward.end(Buffer.concat(body));
      };
      if (relay.delayMs > 0) setTimeout(pass, relay.delayMs);
      else pass();
    });
  });
  await new Promise<void>((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => done());
  });
  relay.origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  relay.stop = () =>
    new Promise<void>((done) => {
      agent.destroy();
      server.closeAllConnections();
      server.close(() => done());
    });
  return relay;
}
