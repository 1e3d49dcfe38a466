// The application as commands see it: events to the pages now; windows, folders and
// managed state join as the shell grows. No GTK here: the gtk backend and the fake
// implement it.
#pragma once

#include <boost/json/value.hpp>
#include <string_view>

namespace orvane {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends the event to every window. Safe from any thread; delivery happens on the
  // event-loop thread.
  virtual void emit(std::string_view event, const boost::json::value& payload) = 0;

  // Sends the event to the windows with exactly this label.
  virtual void emit_to(std::string_view label, std::string_view event,
                       const boost::json::value& payload) = 0;
};

}  // namespace orvane
