// Request bodies in the HTML form encoding (`application/x-www-form-urlencoded`), which a page
// can send across origins without a preflight. Read into the same object of string fields a
// JSON body gives, so one handler serves both forms.
#pragma once

#include <boost/json.hpp>

#include "http_server.hpp"
#include "service_context.hpp"

namespace orvane::service {

inline constexpr const char* kBodyNotForm = "The request body is not a form";
inline constexpr const char* kFormFieldTwice = "A form field is given more than once";

// Whether the request says its body is form-encoded (media type compared without parameters).
bool has_form_body(const HttpRequest& request);

// The fields of a form-encoded body ("+" read as a space); a field given twice is refused, as
// its meaning would depend on which copy a reader takes.
Outcome<boost::json::object> form_object(const std::string& body);

}  // namespace orvane::service
