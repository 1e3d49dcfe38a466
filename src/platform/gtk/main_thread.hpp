// Getting work onto the GTK main thread from anywhere.
#pragma once

#include <functional>

namespace orvane::gtk {

// Runs job on the main loop's thread: at once when called there, else as soon as the loop
// gets to it.
void run_on_main(std::function<void()> job);

// Queues job for the main loop's next turn, even when called on the main thread.
void defer_on_main(std::function<void()> job);

}  // namespace orvane::gtk
