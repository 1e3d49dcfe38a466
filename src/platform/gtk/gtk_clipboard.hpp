// The desktop's clipboard through GTK: the CLIPBOARD selection of the default display, offered
// in every text form GTK knows and left for the desktop's clipboard manager to keep.
#pragma once

#include "platform/app/ui/clipboard.hpp"

namespace orvane::gtk {

class GtkClipboardService : public ClipboardService {
 public:
  Result<void> write_text(std::string_view text) override;
};

}  // namespace orvane::gtk
