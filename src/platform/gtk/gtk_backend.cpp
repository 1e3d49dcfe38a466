/*
 * Builds the GTK application. It initializes GTK, creates the single web context over a persistent
 * website-data manager rooted in the app's data folder, and makes the GtkApp with the core plugins
 * followed by the definition's own. It then registers the app scheme on that context, installs the
 * GTK services and runs plugin set-up. A missing display, a missing data folder or a failed set-up
 * is returned as an error instead of an application.
 */
#include "platform/gtk/gtk_backend.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/app/app_start.hpp"
#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/plugins/core_plugins.hpp"
#include "platform/app/ui/automation.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_automation.hpp"
#include "platform/gtk/gtk_services.hpp"
#include "platform/gtk/scheme_handler.hpp"
#include "platform/gtk/shared_answers.hpp"

namespace orvane::gtk {

GtkBackend::GtkBackend(std::string bridge_bundle, GtkBackendOptions options)
    : bridge_bundle_(std::move(bridge_bundle)), options_(options) {}

Result<std::unique_ptr<Application>> GtkBackend::build(AppDefinition definition) {
  // Before anything of the webview starts: without automation, no inspector port is opened
  // whatever the environment asks for.
  if (!options_.automation) remove_inspector_variables();
  // gtk_init_check returns false instead of ending the process when no display opens, so the
  // failure reaches the caller as an error.
  if (!gtk_init_check(nullptr, nullptr)) return fail(kNoDisplayText);

  AppFolders folders = resolve_app_folders(definition.settings.identifier);
  if (!folders.data) return fail_with(kNoDataFolderLead, folders.data.message());
  const std::string data_dir = *folders.data;
  // The cache sits inside the data folder: a data folder D gives D/cache.
  const std::string cache_dir = data_dir + "/cache";

  // One persistent data manager for every window, so storage and storage events span them.
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context keeps its own reference to the manager, so the local one is dropped.
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Before the first web process starts, which is when the extension is loaded.
  enable_shared_answers(context);

  auto plugins = core_plugins();
  // The list handed to GtkApp starts with the core plugins and ends with the definition's own.
  for (const auto& plugin : definition.plugins) plugins.push_back(plugin);
  auto app = std::make_unique<GtkApp>(std::move(definition), std::move(plugins), bridge_bundle_,
                                      std::move(folders), context, options_.automation);
  if (options_.automation) allow_automation(*app, context);

  // The raw app pointer is the scheme handler's data, with no destroy notify, so the context never
  // frees it.
  webkit_web_context_register_uri_scheme(context, kAppScheme, &handle_scheme_request, app.get(),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure and CORS-enabled, so pages on the app scheme count as a secure origin and can make
  // cross-origin requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);

  install_gtk_services(*app);

  auto set_up = set_up_plugins(*app, app->router().plugins(), app->settings().plugin_settings);
  // Returning here destroys the unique_ptr, so an app whose plugins failed set-up is never handed
  // out.
  if (!set_up) return set_up.error();
  return std::unique_ptr<Application>(std::move(app));
}

}  // namespace orvane::gtk
