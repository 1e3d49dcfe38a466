/*
 * Checks the application context built from the compiled-in settings: product names, versions,
 * package fields, the single main window, the updater's plugin settings, the window icon decoded
 * from given PNG bytes, and the settings handed on to the framework. A local base64 decoder lets
 * the updater test look inside the public key. ScopedEnv lets the folder tests change the XDG and
 * HOME variables and put them back afterwards.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdlib>

#include "platform/app/app_folders.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

// Decodes standard base64 by shifting six bits per character into buffer and emitting the top
// eight pending bits whenever at least eight are held; leftover bits are dropped. Example: for
// "TWE", T=19 and W=22 give 12 bits, which emits 77 ('M') and keeps 4 bits; E=4 brings 10 bits,
// which emits 97 ('a') and drops the last 2, so the result is "Ma".
std::string base64_decode(std::string_view text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : text) {
    // Padding ends the input, so anything after the first '=' is ignored.
    if (c == '=') break;
    const auto value = alphabet.find(c);
    // This marker equals none of the expected values, so a foreign character makes the checks that
    // follow fail rather than yield a partial decode.
    if (value == std::string::npos) return "<not base64>";
    // Bits above the pending ones are shifted out of the unsigned buffer and never read again,
    // because each output byte is masked to eight bits.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

TEST(AppContext, CarriesTheCompiledInConfiguration) {
  const AppContext context = build_app_context({});
  const AppConfiguration& config = context.config;
  EXPECT_EQ(config.product_name, "Orvane");
  EXPECT_EQ(config.version, "0.7.0");
  EXPECT_EQ(config.identifier, "com.orvane.app");
  EXPECT_EQ(config.dev_url, "http://localhost:3300/app");
  EXPECT_EQ(config.frontend_dist, "../../web/out");
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png",
                                                           "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(config.external_bins, (std::vector<std::string>{"binaries/pandoc", "binaries/typst"}));

  EXPECT_EQ(context.package.name, "Orvane");
  EXPECT_EQ(context.package.version, (SemanticVersion{0, 7, 0, "", ""}));
  EXPECT_EQ(context.package.authors, "Orvane4");
  EXPECT_EQ(context.package.description, "Orvane4 desktop shell");
  EXPECT_EQ(context.package.package_name, "orvane4-desktop");
}

TEST(AppContext, TheOneWindowIsMainCreatedAtStart) {
  const AppContext context = build_app_context({});
  ASSERT_EQ(context.config.windows.size(), 1u);
  const WindowSpec& main = context.config.windows[0];
  EXPECT_EQ(main, main_window_spec());
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_TRUE(main.create_at_start);
  EXPECT_EQ(main.title, "Orvane");
  EXPECT_EQ(main.inner_size, (LogicalSize{1100, 720}));
  EXPECT_EQ(main.min_inner_size, (LogicalSize{720, 480}));
  EXPECT_FALSE(main.max_inner_size.has_value());
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.maximizable);
  EXPECT_TRUE(main.decorations);
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(main.focus);
  EXPECT_FALSE(main.maximized || main.fullscreen || main.always_on_top || main.skip_taskbar ||
               main.centered);
  EXPECT_EQ(main.title_bar_style, TitleBarStyle::overlay);
  EXPECT_TRUE(main.hidden_title);
}

TEST(AppContext, UpdaterSettingsAreOneHttpsEndpointAndAMinisignKey) {
  const AppContext context = build_app_context({});
  const boost::json::object plugins = context.config.plugin_settings();
  ASSERT_EQ(plugins.size(), 1u);
  const boost::json::object& updater = plugins.at("updater").as_object();
  ASSERT_EQ(updater.size(), 2u);
  const auto& endpoints = updater.at("endpoints").as_array();
  ASSERT_EQ(endpoints.size(), 1u);
  const std::string endpoint(endpoints[0].as_string());
  EXPECT_TRUE(endpoint.starts_with("https://"));
  EXPECT_TRUE(endpoint.ends_with("/latest.json"));

  const std::string pubkey(updater.at("pubkey").as_string());
  // The encoded length is checked first, so a key of another shape fails on its size before any
  // decoding.
  ASSERT_EQ(pubkey.size(), 152u);
  const std::string file = base64_decode(pubkey);
  ASSERT_TRUE(file.ends_with("\n"));
  const auto newline = file.find('\n');
  const std::string comment = file.substr(0, newline);
  // Keeps what follows the first newline and drops the final newline. For "ab\nXY\n" (size 6,
  // newline at 2) this is substr(3, 2), which is "XY".
  const std::string key_line = file.substr(newline + 1, file.size() - newline - 2);
  EXPECT_TRUE(comment.starts_with("untrusted comment: minisign public key "));
  EXPECT_EQ(comment.size(), std::string("untrusted comment: minisign public key ").size() + 16);
  const std::string key = base64_decode(key_line);
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
}

TEST(AppContext, TheWindowIconIsDecodedFromTheExecutablesPng) {
  // The icon is read from the source tree named by ORVANE_SOURCE_DIR, so the test decodes the real
  // file.
  const std::string png = testing::read_file(std::string(ORVANE_SOURCE_DIR) + "/icons/128x128.png");
  ASSERT_FALSE(png.empty());
  const std::vector<std::uint8_t> bytes(png.begin(), png.end());
  const AppContext context = build_app_context({bytes, {}});
  ASSERT_TRUE(context.default_window_icon.has_value());
  const RgbaImage& icon = *context.default_window_icon;
  EXPECT_EQ(icon.width, 128u);
  EXPECT_EQ(icon.height, 128u);
  ASSERT_EQ(icon.pixels.size(), 128u * 128u * 4u);
  // (64*128+64)*4+3 = 33027 is the alpha byte of the pixel at row 64, column 64 in row-major RGBA.
  // pixels[3] is the alpha of the top-left pixel.
  EXPECT_EQ(icon.pixels[(64 * 128 + 64) * 4 + 3], 255);  // opaque in the middle
  EXPECT_LT(icon.pixels[3], 255);                        // a rounded, transparent corner
  // app_settings must pass the decoded icon through unchanged.
  EXPECT_EQ(app_settings(context).default_window_icon, context.default_window_icon);
}

TEST(AppContext, WithoutAUsableIconThereIsNone) {
  // Three inputs must each give no icon: no bytes at all, bytes that only begin like a PNG, and a
  // real PNG cut in half.
  EXPECT_FALSE(build_app_context({}).default_window_icon.has_value());
  const std::vector<std::uint8_t> garbage = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
  EXPECT_FALSE(build_app_context({garbage, {}}).default_window_icon.has_value());
  std::string png = testing::read_file(std::string(ORVANE_SOURCE_DIR) + "/icons/32x32.png");
  png.resize(png.size() / 2);  // cut short
  const std::vector<std::uint8_t> truncated(png.begin(), png.end());
  EXPECT_FALSE(build_app_context({truncated, {}}).default_window_icon.has_value());
}

TEST(AppContext, TheFrameworkReadsNamesWindowsAndPluginSettings) {
  const AppContext context = build_app_context({});
  const AppSettings settings = app_settings(context);
  EXPECT_EQ(settings.product_name, "Orvane");
  EXPECT_EQ(settings.version, "0.7.0");
  EXPECT_EQ(settings.identifier, "com.orvane.app");
  EXPECT_EQ(settings.windows, context.config.windows);
  EXPECT_EQ(settings.plugin_settings, context.config.plugin_settings());
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // Records the current value, or its absence, before every change, even for a name already set,
  // so the destructor can undo the changes one at a time. A null value unsets the variable.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Restoring in reverse order means a name set twice, such as HOME in the fallback test, ends
    // with the value it had before the first set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(AppFolders, AreTheXdgRootsJoinedWithTheIdentifier) {
  ScopedEnv env;
  env.set("XDG_CONFIG_HOME", "/r/config");
  // A trailing slash on this root must not double the separator in the joined path.
  env.set("XDG_CACHE_HOME", "/l/cache/");
  env.set("XDG_DATA_HOME", "/l/data");
  AppFolders folders = resolve_app_folders("com.orvane.app");
  EXPECT_EQ(*folders.config, "/r/config/com.orvane.app");
  EXPECT_EQ(*folders.cache, "/l/cache/com.orvane.app");
  EXPECT_EQ(*folders.data, "/l/data/com.orvane.app");
  // The test checks only that the resources folder resolves, not which path it gives.
  EXPECT_TRUE(folders.resources.ok());
}

TEST(AppFolders, FallBackToHomeAndFailWithoutIt) {
  ScopedEnv env;
  env.set("XDG_CONFIG_HOME", nullptr);
  // A relative value and an empty value both count as unset, so each root falls back to its
  // default under HOME.
  env.set("XDG_CACHE_HOME", "relative/ignored");
  env.set("XDG_DATA_HOME", "");
  env.set("HOME", "/home/u");
  AppFolders folders = resolve_app_folders("com.orvane.app");
  EXPECT_EQ(*folders.config, "/home/u/.config/com.orvane.app");
  EXPECT_EQ(*folders.cache, "/home/u/.cache/com.orvane.app");
  EXPECT_EQ(*folders.data, "/home/u/.local/share/com.orvane.app");
  // Once HOME is also gone, config becomes an error that carries this message instead of a path.
  env.set("HOME", nullptr);
  EXPECT_EQ(resolve_app_folders("com.orvane.app").config.message(),
            "no home folder: HOME is not set");
}

}  // namespace
}  // namespace orvane
