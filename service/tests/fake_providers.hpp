// Fakes of Notion's and Slack's public APIs for the connector tests, served by our own HTTP
// listener on loopback and speaking the JSON those APIs document: the OAuth token exchange
// and revocation, Notion's search, pages and block children (two blocks per answer, so paging
// is exercised), Slack's conversations.info and conversations.replies (paged by 100).
#pragma once

#include <boost/json.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "http_server.hpp"

namespace orvane::service::testing {

struct FakeNotion {
  std::string client_id = "notion-client";
  std::string client_secret = "notion-secret-value";
  std::string code = "notion-code";
  std::string token = "ntn-token-value";
  std::map<std::string, boost::json::value> pages;     // id -> page object
  std::map<std::string, boost::json::array> children;  // block id -> blocks
  bool token_revoked = false;                          // every call with the token answers 401
  bool revocation_fails = false;
  bool busy = false;      // every call answers 429
  size_t per_answer = 2;  // blocks per children answer
  int revocations = 0;
  std::mutex mutex;
  std::unique_ptr<HttpListener> listener;
  std::string origin() const;
  void start();
  HttpResponse handle(const HttpRequest& request);
};

struct FakeSlack {
  std::string client_id = "slack-client";
  std::string client_secret = "slack-secret-value";
  std::string code = "slack-code";
  std::string token = "xoxp-token-value";
  std::map<std::string, boost::json::object> channels;  // id -> channel object
  std::map<std::string, boost::json::array> threads;    // "<channel>/<thread ts>" -> messages
  bool revocation_fails = false;
  bool busy = false;
  std::mutex mutex;
  std::unique_ptr<HttpListener> listener;
  std::string origin() const;
  void start();
  HttpResponse handle(const HttpRequest& request);
};

}  // namespace orvane::service::testing
