/*
 * Both functions box the job in a heap std::function that GLib owns: run_job calls it once and
 * removes its source, and free_job deletes it when GLib releases the source, even if the job never
 * ran.
 */
#include "platform/gtk/main_thread.hpp"

#include <glib.h>

namespace orvane::gtk {

namespace {

gboolean run_job(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main(std::function<void()> job) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &run_job,
                             new std::function<void()>(std::move(job)), &free_job);
}

void defer_on_main(std::function<void()> job) {
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_job, new std::function<void()>(std::move(job)),
                  &free_job);
}

}  // namespace orvane::gtk
