/*
 * Assembles the application record from compiled-in constants and build settings: identity, the
 * single main window, bundle files and updater endpoint and key. Its one computed part is the
 * default window icon, decoded from the executable's PNG bytes with libpng's simplified API.
 * app_settings then copies the part the framework reads, including the updater plugin object, so
 * it runs on a record already built by build_app_context.
 */
#include "config/app_context.hpp"

#include <png.h>

#include <boost/json.hpp>

#include "config/build_settings.hpp"

namespace orvane {

boost::json::object AppConfiguration::plugin_settings() const {
  // The result has the shape {"updater": {"endpoints": [...], "pubkey": "..."}}, keyed by
  // kUpdaterPluginName.
  boost::json::array endpoints;
  for (const auto& endpoint : updater.endpoints) endpoints.emplace_back(endpoint);
  boost::json::object updater_object;
  updater_object["endpoints"] = std::move(endpoints);
  updater_object["pubkey"] = updater.pubkey;
  boost::json::object plugins;
  plugins[kUpdaterPluginName] = std::move(updater_object);
  return plugins;
}

WindowSpec main_window_spec() {
  WindowSpec window_spec;
  window_spec.label = kMainWindowLabel;
  window_spec.page = kMainWindowPage;
  window_spec.create_at_start = true;
  window_spec.title = kProductName;
  window_spec.inner_size = {1100, 720};
  window_spec.min_inner_size = LogicalSize{720, 480};
  window_spec.title_bar_style = TitleBarStyle::overlay;
  window_spec.hidden_title = true;
  return window_spec;
}

std::optional<RgbaImage> decode_window_icon(std::span<const std::uint8_t> png) {
  if (png.empty()) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // begin_read parses only the header. On failure the image is freed, and nullopt is returned
  // without reading pixels.
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  // The format must be set before PNG_IMAGE_SIZE, which depends on it. For example, a 32x32 icon
  // in RGBA needs 32*32*4 = 4096 bytes.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage icon;
  icon.width = image.width;
  icon.height = image.height;
  icon.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means the rows are packed at width times four bytes, matching the buffer
  // size above.
  if (png_image_finish_read(&image, nullptr, icon.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  // An image with no pixels is treated like one that failed to decode.
  if (icon.width == 0 || icon.height == 0) return std::nullopt;
  return icon;
}

AppContext build_app_context(const ExecutableResources& resources) {
  AppContext context;
  AppConfiguration& config = context.config;
  config.product_name = kProductName;
  config.version = kAppVersion;
  config.identifier = kAppIdentifier;
  config.windows = {main_window_spec()};
  config.dev_url = kDevServerUrl;
  config.frontend_dist = kFrontendDist;
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  config.external_bins = {"binaries/pandoc", "binaries/typst"};
  config.updater.endpoints = {build_settings::kUpdateEndpoint};
  config.updater.pubkey = build_settings::kUpdatePubkey;

  // When the executable carries no icon, this is nullopt and the rest of the record is still
  // built.
  context.default_window_icon = decode_window_icon(resources.window_icon_png);
  context.assets = resources.assets;

  context.package.name = kProductName;
  // The package version is written out as numbers here, so it does not follow kAppVersion by
  // itself.
  context.package.version = SemanticVersion{0, 7, 0, "", ""};
  context.package.authors = "Orvane4";
  context.package.description = "Orvane4 desktop shell";
  context.package.package_name = "orvane4-desktop";
  return context;
}

AppSettings app_settings(const AppContext& context) {
  AppSettings settings;
  settings.product_name = context.config.product_name;
  settings.version = context.config.version;
  settings.identifier = context.config.identifier;
  settings.windows = context.config.windows;
  settings.default_window_icon = context.default_window_icon;
  // The plugin object is rebuilt from the updater settings on each call.
  settings.plugin_settings = context.config.plugin_settings();
  return settings;
}

}  // namespace orvane
