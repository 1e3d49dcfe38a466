// Large answers to a page through shared memory (see shared_answer_wire.hpp): the application's
// side. The answer is written into a sealed memory file and handed to the page extension of the
// web process that asked; the response then only names it. Without the extension, or when it
// refuses, the caller sends the answer in the body as before.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace orvane::gtk {

// Answers smaller than this go in the body: there the pieces are few and the file would cost
// more than it saves.
inline constexpr std::size_t kSharedAnswerMinBytes = 256 * 1024;

// Lets the context load the page extension when it stands in its folder beside the
// executable; answers whether it will.
bool enable_shared_answers(WebKitWebContext* context);

// Hands `bytes` (JSON text when `is_text`) to the page shown in `view`, then calls `done` on the
// main thread with the answer's id once the page holds it, or with nothing when it went nowhere
// (the caller then answers in the body). Called on the main thread.
void send_shared_answer(WebKitWebView* view, std::string_view bytes, bool is_text,
                        std::function<void(std::optional<std::uint64_t>)> done);

}  // namespace orvane::gtk
