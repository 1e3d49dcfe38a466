/*
 * Recognises form-encoded requests by their Content-Type. Their bodies are read into a JSON object
 * of string fields, with Boost.URL parsing the query syntax and percent-decoding it.
 */
#include "form_fields.hpp"

#include <boost/url/encoding_opts.hpp>
#include <boost/url/params_view.hpp>
#include <boost/url/parse_query.hpp>

#include "text.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}
}  // namespace

bool has_form_body(const HttpRequest& request) {
  std::string type = lower(request.header("content-type"));
  std::string_view media(type);
  // The header is lowercased first, and parameters after ';' and surrounding blanks are dropped,
  // so "Application/X-WWW-Form-Urlencoded; charset=UTF-8" matches.
  media = trimmed(media.substr(0, media.find(';')));
  return media == kFormType;
}

Outcome<json::object> form_object(const std::string& body) {
  json::object fields;
  // An empty body is a valid form with no fields.
  if (body.empty()) return fields;
  auto parsed = boost::urls::parse_query(body);
  if (!parsed) return api_error(400, "validation_failed", kBodyNotForm);
  boost::urls::encoding_opts plus_is_space;
  plus_is_space.space_as_plus = true;
  for (auto field : boost::urls::params_view(*parsed, plus_is_space)) {
    // An empty key with a value, as in "=x", is still kept.
    if (field.key.empty() && !field.has_value) continue;  // "a=1&&b=2"
    if (fields.contains(field.key)) return api_error(400, "validation_failed", kFormFieldTwice);
    // A bare "flag" with no '=' becomes an empty string, the same as "flag=".
    fields[field.key] = field.has_value ? field.value : std::string();
  }
  return fields;
}

}  // namespace orvane::service
