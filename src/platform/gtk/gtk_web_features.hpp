// WebKit features, off by default in this engine, that the page relies on.
#pragma once

#include <webkit2/webkit2.h>

namespace orvane::gtk {

// Turns on `requestIdleCallback`. Without it the editor's background parse has no idle deadline
// and works in slices of up to 100 ms, so keys typed right after a note opens wait behind them;
// with it each slice ends by the deadline the engine gives (at most 50 ms). Answers whether the
// feature is on: an engine without the flag leaves the page as it was.
bool enable_idle_callbacks(WebKitSettings* settings);

}  // namespace orvane::gtk
