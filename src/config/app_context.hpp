// The compiled-in configuration of the application, assembled once per run.
//
// Design note: every value is a constant of this file or a build setting (the update
// endpoint and its signature key are CMake cache variables), except the default window
// icon, which is decoded from the PNG the executable carries. The record is built on the
// context thread at start-up and then handed to the application builder.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/embedded_assets.hpp"
#include "platform/app/app_builder.hpp"
#include "platform/app/ui/image.hpp"
#include "platform/app/ui/window.hpp"

namespace orvane {

inline constexpr const char* kProductName = "Orvane";
inline constexpr const char* kAppVersion = "0.7.0";
inline constexpr const char* kAppIdentifier = "com.orvane.app";
inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kMainWindowPage = "index.html";
inline constexpr const char* kDevServerUrl = "http://localhost:3300/app";
inline constexpr const char* kFrontendDist = "../../web/out";
inline constexpr const char* kUpdaterPluginName = "updater";

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty: none
  std::string build;        // empty: none
  bool operator==(const SemanticVersion&) const = default;
};

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // one HTTPS URL ending in "/latest.json"
  std::string pubkey;                  // base64 of a minisign public-key file, 152 characters
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSpec> windows;  // exactly one: `main`, created at start
  std::string dev_url;              // development builds only
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::vector<std::string> external_bins;
  UpdaterSettings updater;

  // The plugin settings object: {"updater": {"endpoints": [...], "pubkey": "..."}}.
  boost::json::object plugin_settings() const;
};

struct AppContext {
  AppConfiguration config;
  std::optional<RgbaImage> default_window_icon;
  PackageDetails package;
  // The compressed web front end; the access tables are constant data in config/capabilities.
  config::EmbeddedAssetTable assets;
};

// What the executable carries besides its code; empty spans when it carries nothing.
struct ExecutableResources {
  std::span<const std::uint8_t> window_icon_png;
  config::EmbeddedAssetTable assets;
};

// The window definition `main` of the configuration.
WindowSpec main_window_spec();

// Decodes the default window icon; nullopt for no bytes or bytes that are not a PNG.
std::optional<RgbaImage> decode_window_icon(std::span<const std::uint8_t> png);

// The whole record. Its input is fixed, so it has no error result.
AppContext build_app_context(const ExecutableResources& resources);

// What the framework reads of the record.
AppSettings app_settings(const AppContext& context);

}  // namespace orvane
