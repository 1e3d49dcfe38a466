/*
 * Brings the whole service up in a fixed order and shuts it down again. start_service opens one
 * connection to migrate the database and load the catalogue, then drops it. It binds the web
 * listener first, so that listener's origin can stand in for the website's origin in the CORS
 * list. It then builds the shared context, fills its pool, starts the optional mail sender and
 * purger, hooks their nudges into the context, and binds the service listener. Neither listener
 * serves until every setting its handler reads is in place. logged adds one stderr line per
 * request when logging is on.
 */
#include "service_main.hpp"

#include <chrono>
#include <cstdio>

#include "auth_flows.hpp"
#include "migrations.hpp"
#include "routes.hpp"
#include "service_router.hpp"

namespace orvane::service {

namespace {

// With logging off the handler is returned as it is, with no wrapper. The listener name is
// captured as a raw pointer, and both callers pass string literals.
HttpHandler logged(HttpHandler inner, bool log, const char* listener) {
  if (!log) return inner;
  return [inner = std::move(inner), listener](const HttpRequest& request) {
    // Steady clock, so wall-clock changes cannot skew the figure. It times only the inner handler
    // on an already parsed request, not the writing of the response.
    auto start = std::chrono::steady_clock::now();
    HttpResponse response = inner(request);
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    // The path only: queries and bodies may carry secrets.
    std::fprintf(stderr, "%s %s %s %d %.1fms\n", listener, request.method.c_str(),
                 request.path.c_str(), response.status, ms.count());
    return response;
  };
}

}  // namespace

// Any member may be null, because start_service can return part-way and the destructor still calls
// this. The listeners stop before the mail sender and purger, whose nudges their handlers can
// call.
void RunningService::stop() {
  if (api_listener) api_listener->stop();
  if (web_listener) web_listener->stop();
  if (mail) mail->stop();
  if (purger) purger->stop();
}

Outcome<std::unique_ptr<RunningService>> start_service(StartOptions options) {
  // One setup connection serves both steps. Migrations run first so the catalogue is loaded from
  // the migrated schema.
  auto connection = PgConnection::open(options.config.conninfo);
  if (!connection) return connection.error();
  auto applied = apply_migrations(**connection, embedded_migrations());
  if (!applied) return applied.error();
  auto catalogue = Catalogue::load(**connection);
  if (!catalogue) return catalogue.error();
  // The setup connection is dropped here, before the pool opens its own connections.
  connection->reset();

  auto running = std::make_unique<RunningService>();
  if (options.serve_web) {
    running->web = std::make_unique<WebApiConfig>();
    running->web->web_root = options.web_root;
    ListenerOptions web_options;
    web_options.address = options.host;
    web_options.port = options.web_port;
    web_options.limits = options.limits;
    // Raw pointer into running. The listeners are declared after web, cors and context, so they
    // are destroyed before what their handlers point at.
    auto* web = running->web.get();
    auto listener = HttpListener::bind(
        web_options, logged([web](const HttpRequest& r) { return handle_web_request(*web, r); },
                            options.log_requests, "web"));
    // Returning an error destroys running, and its destructor stops whatever had already been
    // started.
    if (!listener) return listener.error();
    running->web_listener = std::move(*listener);
    // Built from the listener's port() rather than options.web_port, which defaults to 0.
    running->web_origin =
        "http://" + options.host + ":" + std::to_string(running->web_listener->port());
  }
  // The local web listener's origin is used when none is configured. With serve_web off it is
  // empty, and then no website origin joins the CORS list.
  if (options.config.website_origin.empty()) options.config.website_origin = running->web_origin;
  std::vector<std::string> origins = options.config.allowed_origins;
  origins.push_back(kDesktopPageOrigin);
  if (!options.config.website_origin.empty()) origins.push_back(options.config.website_origin);
  running->cors = std::make_unique<CorsPolicy>(origins);

  // The context gets its own copy of the config, taken after website_origin was settled.
  running->context = std::make_unique<ServiceContext>(options.config, std::move(*catalogue));
  // Each pooled connection is warmed with the context's own config, captured by reference. This is
  // why the pool is filled only once the context exists.
  running->context->pool.fill([&config = running->context->config](PgConnection& connection) {
    warm_connection(connection, config);
  });
  if (options.mail.sends()) {
    options.mail.website_origin = options.config.website_origin;
    auto sender =
        MailSender::start(options.config.conninfo, options.mail, options.config.test_hooks);
    if (!sender) return sender.error();
    running->mail = std::move(*sender);
    // The raw pointer stays valid for as long as running owns the sender.
    running->context->on_mail_queued = [mail = running->mail.get()] { mail->nudge(); };
  }
  if (options.config.purge) {
    running->purger = AccountPurger::start(options.config.conninfo, options.config.test_hooks);
    running->context->on_deletion_queued = [purger = running->purger.get()] { purger->nudge(); };
  }
  ListenerOptions api_options;
  api_options.address = options.host;
  api_options.port = options.port;
  api_options.limits = options.limits;
  // Every worker may be waiting at once on the password hashes' bound (a burst of sign-ins)
  // or on the connection pool; the health check waits on neither, so it skips the workers'
  // queue and still answers while they are all taken.
  api_options.at_once = [](const HttpRequest& r) { return r.path == kHealthPath; };
  // Both pointers point into running, which owns the listener that calls this handler.
  auto* context = running->context.get();
  auto* cors = running->cors.get();
  auto listener = HttpListener::bind(
      api_options,
      logged([context,
              cors](const HttpRequest& r) { return handle_service_request(*context, *cors, r); },
             options.log_requests, "service"));
  if (!listener) return listener.error();
  running->api_listener = std::move(*listener);
  running->api_origin =
      "http://" + options.host + ":" + std::to_string(running->api_listener->port());
  // Where browsers reach this service (Google's return address is built on it).
  if (context->config.service_url.empty()) context->config.service_url = running->api_origin;

  // The website's settings are complete before its first request is accepted.
  if (running->web) {
    auto& web = *running->web;
    web.cors = *running->cors;
    web.service_url =
        options.config.service_url.empty() ? running->api_origin : options.config.service_url;
    web.publishable_key = options.config.publishable_key;
    web.website_origin = options.config.website_origin;
    web.google_client_id = options.config.google_client_id;
    web.service = running->context.get();
    running->web_listener->serve();
  }
  // The service listener serves last, after service_url has its fallback and the web listener is
  // already serving.
  running->api_listener->serve();
  return running;
}

}  // namespace orvane::service
