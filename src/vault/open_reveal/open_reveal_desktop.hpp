// The desktop launcher: GIO's default handler for opening, and the file manager's
// org.freedesktop.FileManager1 service on the session bus for showing an item selected.
#pragma once

#include <chrono>

#include "vault/open_reveal/open_reveal.hpp"

namespace orvane::vault {

// How long the file manager may take to answer before the folder is opened instead.
inline constexpr std::chrono::seconds kShowItemsTimeout{10};

// One process-wide launcher; it keeps no state of its own, so any thread may use it.
FileLauncher& desktop_launcher();

}  // namespace orvane::vault
