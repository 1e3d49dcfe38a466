/*
 * Keeps a mutex-guarded map from listener id to window label and event. The close-request path
 * consults it to decide whether a page takes over its window's close.
 */
#include "platform/app/ipc/page_listeners.hpp"

#include <boost/json/value.hpp>

namespace orvane {

std::uint64_t PageListeners::add(std::string_view label, std::string_view event) {
  std::lock_guard lock(mutex_);
  // Ids only increase, so an id freed by remove is never handed out again.
  const std::uint64_t id = next_id_++;
  listeners_.emplace(id, Listener{std::string(label), std::string(event)});
  return id;
}

bool PageListeners::remove(std::string_view label, std::string_view event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto found = listeners_.find(id);
  // The label and event must match the id's record, so an id sent from another window's page
  // removes nothing.
  if (found == listeners_.end() || found->second.label != label || found->second.event != event)
    return false;
  listeners_.erase(found);
  return true;
}

bool PageListeners::listens(std::string_view label, std::string_view event) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, listener] : listeners_) {
    if (listener.label == label && listener.event == event) return true;
  }
  return false;
}

void PageListeners::forget(std::string_view label) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const auto& entry) { return entry.second.label == label; });
}

PageListeners& page_listeners(AppHandle& app) {
  if (auto existing = app.state<PageListeners>()) return *existing;
  app.manage(std::make_shared<PageListeners>());
  // The first installed one counts, should two calls have raced.
  return *app.state<PageListeners>();
}

bool hand_close_request_to_page(AppHandle& app, std::string_view label) {
  if (!page_listeners(app).listens(label, kCloseRequestedEvent)) return false;
  // The event carries a null payload; the page's listener decides whether the window is destroyed.
  app.emit_to(label, kCloseRequestedEvent, boost::json::value(nullptr));
  return true;
}

}  // namespace orvane
