// Starting a whole service: migrations, the catalogue, the web listener (whose origin is the
// website's unless one is given) and the service listener. Used by the program and the tests.
#pragma once

#include <memory>
#include <string>

#include "account_purge.hpp"
#include "cors.hpp"
#include "http_server.hpp"
#include "mail_sender.hpp"
#include "outcome.hpp"
#include "service_config.hpp"
#include "service_context.hpp"
#include "web_api.hpp"

namespace orvane::service {

struct StartOptions {
  ServiceConfig config;
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  uint16_t web_port = 0;
  bool serve_web = true;
  std::string web_root;
  bool log_requests = false;
  ConnectionLimits limits;  // both listeners
  MailSettings mail;
};

struct RunningService {
  std::unique_ptr<ServiceContext> context;
  std::unique_ptr<CorsPolicy> cors;
  std::unique_ptr<WebApiConfig> web;
  std::unique_ptr<HttpListener> web_listener;
  std::unique_ptr<HttpListener> api_listener;
  std::unique_ptr<MailSender> mail;       // none: this server leaves queued mail to others
  std::unique_ptr<AccountPurger> purger;  // none: without --purge
  std::string api_origin;
  std::string web_origin;
  void stop();
  ~RunningService() { stop(); }
};

Outcome<std::unique_ptr<RunningService>> start_service(StartOptions options);

}  // namespace orvane::service
