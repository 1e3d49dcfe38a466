#include "platform/gtk/gtk_web_features.hpp"

#include <cstring>

namespace orvane::gtk {

namespace {

constexpr const char* kIdleCallbackFeature = "RequestIdleCallback";

}  // namespace

bool enable_idle_callbacks(WebKitSettings* settings) {
#if WEBKIT_CHECK_VERSION(2, 42, 0)
  // The flag is looked up by name: engines of the same version line may not carry it.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool enabled = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), kIdleCallbackFeature) != 0) continue;
    webkit_settings_set_feature_enabled(settings, feature, TRUE);
    enabled = webkit_settings_get_feature_enabled(settings, feature) != FALSE;
    break;
  }
  webkit_feature_list_unref(features);
  return enabled;
#else
  (void)settings;
  return false;
#endif
}

}  // namespace orvane::gtk
