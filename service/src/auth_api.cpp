/*
 * Routes every /auth/v1 request to the flow that serves it, by the path after that prefix and its
 * method, and turns each flow's outcome into a response. The body is parsed once before routing,
 * so a body that fails to parse is refused whatever the operation. A refresh is the one request
 * whose body may also be form-encoded. Anything unmatched, including a known path with another
 * method, answers 404.
 */
#include "auth_api.hpp"

#include "auth_flows.hpp"
#include "form_fields.hpp"
#include "routes.hpp"

namespace orvane::service {

namespace json = boost::json;

// Looks only at method, path and query, never the body, so auth_body can use it to choose how to
// parse.
bool is_refresh_request(const HttpRequest& request) {
  return request.method == "POST" && request.path == kTokenPath &&
         request.query_value("grant_type") == "refresh_token";
}

namespace {

// A refresh's body may be form-encoded; every other request's is JSON.
Outcome<json::object> auth_body(const HttpRequest& request) {
  if (is_refresh_request(request) && has_form_body(request)) return form_object(request.body);
  return body_object(request);
}

}  // namespace

HttpResponse handle_auth_request(ServiceContext& context, const HttpRequest& request,
                                 const std::string& path) {
  auto body = auth_body(request);
  if (!body) return error_response(body.error());
  const std::string& method = request.method;
  if (path == "signup" && method == "POST")
    return outcome_response(sign_up(context, request, *body));
  if (path == "token" && method == "POST") {
    // A missing grant_type becomes an empty string and so ends in the unsupported-grant refusal.
    std::string grant = request.query_value("grant_type").value_or("");
    if (grant == "password") return outcome_response(password_grant(context, *body));
    if (grant == "refresh_token") {
      // A token in an address ends up in histories and logs along the way: not taken.
      if (request.query_value("refresh_token"))
        return error_response(api_error(400, "validation_failed", kRefreshTokenInQuery));
      return outcome_response(refresh_grant(context, *body));
    }
    if (grant == "id_token") return outcome_response(id_token_grant(context, *body));
    if (grant == "pkce") {
      // No kinds means a link secret of any kind is taken; passing the code_verifier makes
      // use_link check the PKCE form.
      return outcome_response(use_link(context, string_field(*body, "auth_code"), {},
                                       string_field(*body, "code_verifier")));
    }
    return error_response(api_error(400, "unsupported_grant_type", kUnsupportedGrant));
  }
  if (path == "verify" && method == "POST") return outcome_response(verify(context, *body));
  if (path == "resend" && method == "POST") {
    std::string type = string_field(*body, "type");
    // Only sign-up mail is resent here; recovery mail goes through recover.
    if (type != "signup")
      return error_response(api_error(400, "validation_failed", "Unsupported resend type"));
    return outcome_response(mail_again(context, *body, "signup"));
  }
  if (path == "recover" && method == "POST") {
    return outcome_response(mail_again(context, *body, "recovery"));
  }
  if (path == "user" && method == "GET") {
    return outcome_response(read_user(context, request));
  }
  if (path == "user" && method == "PUT")
    return outcome_response(update_user(context, request, *body));
  if (path == "logout" && method == "POST") {
    auto done = sign_out(context, request);
    if (!done) return error_response(done.error());
    // Sign-out answers 204 with no body and no content type.
    return HttpResponse{204, "", {}, ""};
  }
  if (path == "authorize" && method == "GET") return google_authorize(context, request);
  if (path == "callback" && method == "GET") return google_callback(context, request);
  if (path == "oauth/authorize" && method == "GET") return oauth_authorize(context, request);
  if (path == "user/oauth/grants" && method == "DELETE") {
    auto removed = remove_oauth_consent(context, request);
    if (!removed) return error_response(removed.error());
    return HttpResponse{204, "", {}, ""};
  }
  // The id is what follows this prefix. A GET takes a rest with no further slash as the id, and a
  // POST drops the eight characters of /consent, so oauth/authorizations/abc/consent gives abc.
  constexpr std::string_view prefix = "oauth/authorizations/";
  if (path.starts_with(prefix)) {
    std::string rest = path.substr(prefix.size());
    if (method == "GET" && rest.find('/') == std::string::npos) {
      return outcome_response(oauth_details(context, request, rest));
    }
    if (method == "POST" && rest.ends_with("/consent")) {
      return outcome_response(
          oauth_consent(context, request, rest.substr(0, rest.size() - 8), *body));
    }
  }
  return error_response(api_error(404, "not_found", "No such auth operation"));
}

}  // namespace orvane::service
