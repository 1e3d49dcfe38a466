// The events each window's page said it listens to (plugin:event|listen), and the one of them
// the application acts on: a window's close request.
//
// Design note: the bridge keeps its own listeners and hears every event sent to its window,
// so listening needs nothing natively, except for the close request. A window whose page
// listens to kCloseRequestedEvent is not closed when the user (or the page) asks; the page
// hears the event instead and destroys the window itself (plugin:window|destroy) unless it
// cancels. A page that goes away (a load, a crashed web process, the window's end) leaves no
// registration behind, so no window is kept open by a page that can no longer answer.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/app/app_handle.hpp"

namespace orvane {

inline constexpr const char* kCloseRequestedEvent = "window:close-requested";

class PageListeners {
 public:
  // A fresh id for the window's listener of the event.
  std::uint64_t add(std::string_view label, std::string_view event);
  // Whether the window had that listener.
  bool remove(std::string_view label, std::string_view event, std::uint64_t id);
  bool listens(std::string_view label, std::string_view event) const;
  // Drops every registration of the window's page.
  void forget(std::string_view label);

 private:
  struct Listener {
    std::string label;
    std::string event;
  };
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
};

// The application's registry, installed on first use.
PageListeners& page_listeners(AppHandle& app);

// A close request of the window with this label: true when its page takes it (the event was
// sent to that window and the window stays), false when the window should close now.
bool hand_close_request_to_page(AppHandle& app, std::string_view label);

}  // namespace orvane
