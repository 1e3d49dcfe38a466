// Runs a window's accelerator actions only after the keys typed before them have reached the page.
//
// WebKit hands key presses to the web process one at a time, each once the one before it has been
// answered, and keeps the rest queued in this process; a menu command goes to the page at once as
// a script call. So under load, "type a word, press Ctrl+Shift+W" could close the window with the
// word's last letters still queued, and they would be lost. The fence puts a key of no meaning
// (VoidSymbol, which the page sees as an "Unidentified" keydown and ignores) into the web view's
// own key queue behind the typing; WebKit gives an unhandled key back to the widget tree once the
// page has seen it, and that is when the action runs. A fence that never comes back (a page that
// hangs, or one that claims the key) still lets its action run after a bound, and is then ignored.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace orvane::gtk {

class KeyFence {
 public:
  // How long an action waits for its fence before it runs regardless.
  static constexpr unsigned kFallbackMs = 5000;

  KeyFence() = default;
  KeyFence(const KeyFence&) = delete;
  KeyFence& operator=(const KeyFence&) = delete;
  ~KeyFence();

  // Watches `view` for returning fences; call once the view exists.
  void attach(WebKitWebView* view);
  // Drops the actions still waiting (the window is going away) and lets the view go.
  void detach();
  // Runs `action` once every key the view was handed before `trigger` has reached the page; at
  // once when the view does not have the keyboard focus, since then no typing is queued for it.
  void run_after_pending_keys(const GdkEventKey& trigger, std::function<void()> action);

 private:
  struct Waiting {
    std::uint32_t sequence;
    guint fallback_source;
    std::function<void()> action;
  };
  static gboolean on_view_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean on_fallback(gpointer self);
  // Runs and removes the waiting entry with this sequence and every one queued before it: the
  // view answers keys in order, so a later fence back means the earlier ones were claimed.
  void release_through(std::uint32_t sequence);

  WebKitWebView* view_ = nullptr;
  gulong handler_ = 0;
  std::uint32_t next_sequence_ = 0;
  std::deque<Waiting> waiting_;
  // Set to false when the fence lets go of its actions, so a run in progress stops.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvane::gtk
