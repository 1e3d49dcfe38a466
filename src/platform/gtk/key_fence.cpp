#include "platform/gtk/key_fence.hpp"

#include <memory>
#include <utility>

namespace orvane::gtk {

namespace {

// A fence carries its sequence number in modifier bits no key ever sets (GDK's reserved bits;
// 13 and 14 are left alone, as X puts the keyboard group there), and one more bit marks it.
constexpr unsigned kSequenceShift = 15;
constexpr std::uint32_t kSequenceMask = (1u << 10) - 1;
constexpr unsigned kMarker = 1u << 25;

bool is_fence(const GdkEventKey& event) {
  return event.keyval == GDK_KEY_VoidSymbol && (event.state & kMarker) != 0;
}

std::uint32_t sequence_of(const GdkEventKey& event) {
  return (event.state >> kSequenceShift) & kSequenceMask;
}

}  // namespace

KeyFence::~KeyFence() { detach(); }

void KeyFence::attach(WebKitWebView* view) {
  detach();
  view_ = view;
  // After WebKit's own handler: on the way in it queues the key and stops the signal, so only a
  // key the page has seen and left unhandled gets here.
  handler_ = g_signal_connect_after(view_, "key-press-event",
                                    G_CALLBACK(&KeyFence::on_view_key_press), this);
}

void KeyFence::detach() {
  if (view_ != nullptr && handler_ != 0) g_signal_handler_disconnect(view_, handler_);
  view_ = nullptr;
  handler_ = 0;
  for (const auto& entry : waiting_) {
    if (entry.fallback_source != 0) g_source_remove(entry.fallback_source);
  }
  waiting_.clear();
  *alive_ = false;
  alive_ = std::make_shared<bool>(true);
}

void KeyFence::run_after_pending_keys(const GdkEventKey& trigger, std::function<void()> action) {
  GtkWidget* view = view_ ? GTK_WIDGET(view_) : nullptr;
  if (view == nullptr || !gtk_widget_get_realized(view) || !gtk_widget_has_focus(view)) {
    action();
    return;
  }
  const std::uint32_t sequence = next_sequence_++ & kSequenceMask;
  waiting_.push_back(
      {sequence, g_timeout_add(kFallbackMs, &KeyFence::on_fallback, this), std::move(action)});

  GdkEvent* fence = gdk_event_new(GDK_KEY_PRESS);
  fence->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
  fence->key.send_event = TRUE;
  fence->key.time = trigger.time;
  fence->key.state = kMarker | (sequence << kSequenceShift);
  fence->key.keyval = GDK_KEY_VoidSymbol;
  fence->key.length = 0;
  fence->key.string = g_strdup("");
  fence->key.hardware_keycode = 0;
  fence->key.group = trigger.group;
  const auto* source = reinterpret_cast<const GdkEvent*>(&trigger);
  if (GdkDevice* device = gdk_event_get_device(source)) gdk_event_set_device(fence, device);
  if (GdkDevice* device = gdk_event_get_source_device(source)) {
    gdk_event_set_source_device(fence, device);
  }
  gtk_widget_event(view, fence);
  gdk_event_free(fence);
}

gboolean KeyFence::on_view_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (!is_fence(*event)) return FALSE;
  static_cast<KeyFence*>(data)->release_through(sequence_of(*event));
  return TRUE;  // a fence means nothing to anything else
}

gboolean KeyFence::on_fallback(gpointer data) {
  auto* self = static_cast<KeyFence*>(data);
  const guint source = g_source_get_id(g_main_current_source());
  for (auto& entry : self->waiting_) {
    if (entry.fallback_source != source) continue;
    entry.fallback_source = 0;  // this source ends when the callback returns
    self->release_through(entry.sequence);
    break;
  }
  return G_SOURCE_REMOVE;
}

void KeyFence::release_through(std::uint32_t sequence) {
  bool known = false;
  for (const auto& entry : waiting_) known = known || entry.sequence == sequence;
  if (!known) return;  // its action already ran on the bound
  const auto alive = alive_;
  while (*alive && !waiting_.empty()) {
    Waiting entry = std::move(waiting_.front());
    waiting_.pop_front();
    if (entry.fallback_source != 0) g_source_remove(entry.fallback_source);
    // An action may end the window and with it this fence: nothing of it is read afterwards.
    entry.action();
    if (entry.sequence == sequence) break;
  }
}

}  // namespace orvane::gtk
