/*
 * Builds and runs one application window. create assembles a webview whose scripts are injected
 * only into pages of the app origin, packs it under an optional menu bar in a toplevel window,
 * connects GTK and WebKit signals to static handlers that receive the object as user data, and
 * starts loading the page. Navigations go through judge_navigation, menu accelerators are caught
 * before the page sees them, and events reach the page as a JavaScript call. When GTK destroys the
 * window, on_destroy saves its last title and address, clears both widget pointers and tells the
 * app, so later calls report a closed window.
 */
#include "platform/gtk/gtk_window.hpp"

#include <cstdio>

#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/ipc/bridge_script.hpp"
#include "platform/app/ipc/page_listeners.hpp"
#include "platform/app/plugins/outside_links.hpp"
#include "platform/app/ui/navigation.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_standard_items.hpp"
#include "platform/gtk/gtk_url_opener.hpp"
#include "platform/gtk/gtk_web_features.hpp"
#include "platform/gtk/gtk_window_plugins.hpp"

namespace orvane::gtk {

namespace {

// Wraps the image's RGBA bytes (stride of width times 4) in a new pixbuf; the caller owns the
// returned reference.
GdkPixbuf* pixbuf_of(const RgbaImage& image) {
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

// Completion of deliver_event's call: it frees the returned value and discards any error.
void javascript_finished(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  // A page that is loading or has no bridge drops the event; nothing to report.
  g_clear_error(&error);
}

}  // namespace

GtkWebWindow::GtkWebWindow(GtkApp& app, WindowSpec window_spec)
    : app_(app), spec_(std::move(window_spec)) {}

// Runs only when on_destroy has not already cleared window_. Handlers are disconnected first, so
// the destroy signal never calls back into this object while it is being torn down.
GtkWebWindow::~GtkWebWindow() {
  // Detached before the widgets are destroyed, as on_destroy also does.
  key_fence_.detach();
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
  }
}

Result<std::shared_ptr<GtkWebWindow>> GtkWebWindow::create(
    GtkApp& app, const WindowSpec& window_spec, const std::string& user_script,
    const std::vector<std::string>& plugin_scripts) {
  // The object exists before its widgets, so its address can be handed to the signal handlers
  // connected below.
  auto self = std::make_shared<GtkWebWindow>(app, window_spec);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Scripts run only on addresses matching the app origin followed by any path, so pages elsewhere
  // load without them.
  const std::string allowed_pattern = std::string(kAppOrigin) + "/*";
  const gchar* allow_list[] = {allowed_pattern.c_str(), nullptr};
  auto add_script = [&](const std::string& source) {
    // Injected into the top frame at document start, so the scripts exist before the page's own
    // scripts run.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  // The user script is added before the plugin scripts.
  add_script(user_script);
  for (const auto& source : plugin_scripts) add_script(source);

  GtkWidget* view_widget = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(), "user-content-manager", content,
      "is-controlled-by-automation", app.automation() ? TRUE : FALSE, nullptr));
  // The view holds its own reference to the content manager, so this one is dropped.
  g_object_unref(content);
  self->view_ = WEBKIT_WEB_VIEW(view_widget);
  WebKitSettings* settings = webkit_web_view_get_settings(self->view_);
  // Developer tools are off, and a page cannot open windows by script on its own.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The result is ignored: on an engine without the flag, the page simply runs without idle
  // callbacks.
  enable_idle_callbacks(settings);

  self->window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(self->window_);
  // An empty title falls back to kDefaultWindowTitle.
  gtk_window_set_title(window,
                       window_spec.title.empty() ? kDefaultWindowTitle : window_spec.title.c_str());
  // The default size is the page's size; it is grown below when a menu bar is added.
  gtk_window_set_default_size(window, window_spec.inner_size.width, window_spec.inner_size.height);
  if (window_spec.min_inner_size) {
    // The webview's own request keeps the window's inside from getting smaller.
    gtk_widget_set_size_request(view_widget, window_spec.min_inner_size->width,
                                window_spec.min_inner_size->height);
  }
  if (window_spec.max_inner_size) {
    // Only the max fields are filled, and GDK_HINT_MAX_SIZE tells GTK to read only those.
    GdkGeometry geometry{};
    geometry.max_width = window_spec.max_inner_size->width;
    geometry.max_height = window_spec.max_inner_size->height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MAX_SIZE);
  }
  gtk_window_set_resizable(window, window_spec.resizable);
  gtk_window_set_decorated(window, window_spec.decorations);
  gtk_window_set_keep_above(window, window_spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, window_spec.skip_taskbar);
  gtk_window_set_accept_focus(window, TRUE);
  if (window_spec.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (const auto& icon = app.default_window_icon()) {
    GdkPixbuf* pixbuf = pixbuf_of(*icon);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
  }
  // The page under an optional menu bar.
  self->box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Packed at the end, so a menu bar packed at the start sits above it; the view takes all the
  // spare space.
  gtk_box_pack_end(GTK_BOX(self->box_), view_widget, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), self->box_);
  if (window_spec.app_menu && app.app_menu()) {
    // The bar's natural height is added to the default height so the page still gets inner_size: a
    // 600-high page under a 28-high bar gives a 628-high window.
    const int bar_height = self->install_menu_bar(*app.app_menu());
    gtk_window_set_default_size(window, window_spec.inner_size.width,
                                window_spec.inner_size.height + bar_height);
  }
  if (!window_spec.resizable) {
    // A window the user cannot resize takes its content's request as its size.
    gtk_widget_set_size_request(view_widget, window_spec.inner_size.width,
                                window_spec.inner_size.height);
  }

  // Each handler receives the raw object pointer, and on_destroy or the destructor disconnects
  // them all by that data.
  g_signal_connect(self->window_, "destroy", G_CALLBACK(&GtkWebWindow::on_destroy), self.get());
  g_signal_connect(self->window_, "window-state-event", G_CALLBACK(&GtkWebWindow::on_window_state),
                   self.get());
  g_signal_connect(self->window_, "key-press-event", G_CALLBACK(&GtkWebWindow::on_key_press),
                   self.get());
  g_signal_connect(self->view_, "decide-policy", G_CALLBACK(&GtkWebWindow::on_decide_policy),
                   self.get());
  attach_plugin_hooks(*self, self->window_, self->view_);
  // on_key_press runs accelerator actions through this fence, which watches this view.
  self->key_fence_.attach(self->view_);

  // Maximize and fullscreen are requested before the window is shown, so it opens in that state.
  if (window_spec.maximized) gtk_window_maximize(window);
  if (window_spec.fullscreen) gtk_window_fullscreen(window);
  webkit_web_view_load_uri(self->view_, app_page_url(window_spec.page).c_str());
  // When the app holds windows back, showing is left to a later show_as_specified call.
  if (!app.holding_windows()) self->show_as_specified();
  return self;
}

void GtkWebWindow::show_as_specified() {
  // A window whose description says it is not visible stays hidden, and focus is only asked for a
  // shown window.
  if (window_ == nullptr || !spec_.visible) return;
  gtk_widget_show_all(window_);
  if (spec_.focus) gtk_window_present(GTK_WINDOW(window_));
}

void GtkWebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // The title and address are saved while the widgets still exist, so title() and url() keep
  // answering after the close.
  self->last_title_ = self->title();
  self->last_url_ = self->url();
  // Disconnect handlers so no callback reaches this object once the app lets it go.
  self->key_fence_.detach();
  g_signal_handlers_disconnect_by_data(self->window_, self);
  g_signal_handlers_disconnect_by_data(self->view_, self);
  self->window_ = nullptr;
  self->view_ = nullptr;
  // The page's listeners for this label are dropped before the app hears of the close.
  page_listeners(self->app_).forget(self->spec_.label);
  // May drop the last reference to this window: nothing of it is touched afterwards.
  self->app_.window_destroyed(self->spec_.label);
}

gboolean GtkWebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // Tracks the iconified bit on each state change; returning FALSE lets other handlers see the
  // event too.
  self->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

int GtkWebWindow::install_menu_bar(const Menu& menu) {
  // Every choice made from this bar goes through menu_chosen on this window.
  auto action =
      std::make_shared<const MenuAction>([this](const MenuTarget& target) { menu_chosen(target); });
  menu_bar_ = build_menu_bar(menu, action);
  // The bar and the accelerator matcher are built from the same menu.
  accelerators_ = AcceleratorMatcher(menu);
  gtk_box_pack_start(GTK_BOX(box_), menu_bar_, FALSE, FALSE, 0);
  gtk_widget_show_all(menu_bar_);
  int natural = 0;
  // Measured after the bar is shown; callers add this natural height to the window's height.
  gtk_widget_get_preferred_height(menu_bar_, nullptr, &natural);
  return natural;
}

void GtkWebWindow::attach_menu(const Menu& menu) {
  // Does nothing for a closed window, for one that already has a bar, or for one whose description
  // asks for no app menu.
  if (window_ == nullptr || menu_bar_ != nullptr || !spec_.app_menu) return;
  int width = 0;
  int height = 0;
  // The current size is grown rather than the default, so a resized window keeps its page size:
  // 800x600 becomes 800x628 under a 28-high bar.
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  const int bar_height = install_menu_bar(menu);
  gtk_window_resize(GTK_WINDOW(window_), width, height + bar_height);
}

void GtkWebWindow::menu_chosen(const MenuTarget& target) {
  // Standard items act through run_standard_item on this window; other items go to the app by id.
  if (target.standard) {
    run_standard_item(app_, *this, *target.standard);
  } else {
    app_.menu_item_chosen(target.id);
  }
}

gboolean GtkWebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // A key that no accelerator matches returns FALSE and reaches the page as usual.
  auto target = self->accelerators_.match(*event);
  if (!target) return FALSE;
  // Consumed: the page does not see a key its menu item acts on. The item acts once the keys
  // typed before it are in the page, so "type, then close" closes with the typing saved.
  self->key_fence_.run_after_pending_keys(
      *event, [self, chosen = std::move(*target)] { self->menu_chosen(chosen); });
  return TRUE;
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // Only navigations and new-window requests are judged here.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: WebKit's default
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request without an address is judged as an empty string.
  const std::string url = uri ? uri : "";
  // A link click counts as a gesture even when WebKit does not flag it as one.
  const bool gesture =
      webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  switch (judge_navigation(url, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, gesture)) {
    case NavigationVerdict::allow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::open_outside:
      // The page stays where it is, and only an address that passes checked_outside_url goes to
      // the desktop handler.
      webkit_policy_decision_ignore(decision);
      // The shell plugin's rule: the four schemes, through GIO.
      if (checked_outside_url(url)) launch_outside_address(GTK_WINDOW(self->window_), url);
      break;
    case NavigationVerdict::refuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  // Every verdict above has decided the request, so TRUE keeps WebKit from applying its own
  // policy.
  return TRUE;
}

Result<void> GtkWebWindow::show() {
  // Each control call answers kWindowClosedText once on_destroy has cleared the widgets.
  if (window_ == nullptr) return fail(kWindowClosedText);
  gtk_widget_show_all(window_);
  return {};
}

Result<void> GtkWebWindow::unminimize() {
  if (window_ == nullptr) return fail(kWindowClosedText);
  gtk_window_deiconify(GTK_WINDOW(window_));
  return {};
}

Result<void> GtkWebWindow::set_focus() {
  if (window_ == nullptr) return fail(kWindowClosedText);
  gtk_window_present(GTK_WINDOW(window_));
  return {};
}

Result<void> GtkWebWindow::close() {
  if (window_ == nullptr) return fail(kWindowClosedText);
  // Requests a close the way the title bar does, so any delete-event handlers still get their turn
  // before destruction.
  gtk_window_close(GTK_WINDOW(window_));
  return {};
}

bool GtkWebWindow::is_visible() const {
  return window_ != nullptr && gtk_widget_get_visible(window_);
}

bool GtkWebWindow::is_focused() const {
  return window_ != nullptr && gtk_window_is_active(GTK_WINDOW(window_));
}

std::string GtkWebWindow::title() const {
  if (window_ == nullptr) return last_title_;
  const char* title = gtk_window_get_title(GTK_WINDOW(window_));
  return title ? title : "";
}

std::string GtkWebWindow::url() const {
  if (view_ == nullptr) return last_url_;
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

void GtkWebWindow::deliver_event(const std::string& event, const std::string& payload_json) {
  // Skipped when the view is gone or the page shows a foreign address, so outside pages never
  // receive app events.
  if (view_ == nullptr || !is_app_origin(url())) return;
  // The function body is built once per process and reused by every window.
  static const std::string body = event_delivery_body();
  GVariantBuilder arguments;
  // The event name and the payload JSON are passed as named string arguments of the called
  // function, not spliced into its source.
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  // No cancellable is given, and javascript_finished only releases the result.
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), static_cast<gssize>(body.size()), g_variant_builder_end(&arguments),
      nullptr, nullptr, nullptr, &javascript_finished, nullptr);
}

}  // namespace orvane::gtk
