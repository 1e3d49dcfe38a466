/*
 * Every operation goes through operate, which logs the name first, then fails if the window has
 * ended or a failure is queued for that name. A state flag changes only on success. close offers
 * the request to the page first and ends the window only if the page does not take it, while
 * destroy ends it at once. end clears the flags, drops the page's listeners and tells the FakeApp,
 * through a private member the friend declaration opens.
 */
#include "platform/fake/fake_window.hpp"

#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/ipc/page_listeners.hpp"
#include "platform/fake/fake_app.hpp"

namespace orvane::fake {

FakeWindow::FakeWindow(FakeApp& app, WindowSpec window_spec)
    : app_(app), spec_(std::move(window_spec)), visible_(spec_.visible), focused_(spec_.focus) {}

std::string FakeWindow::url() const { return app_page_url(spec_.page); }

void FakeWindow::fail_operation(std::string name, std::string text) {
  failures_.emplace_back(std::move(name), std::move(text));
}

Result<void> FakeWindow::operate(const char* name) {
  operations_.emplace_back(name);
  if (!open_) return fail(kWindowClosedText);
  // Only the first queued failure with this name is used, and it is removed.
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->first == name) {
      std::string text = std::move(it->second);
      failures_.erase(it);
      return fail(std::move(text));
    }
  }
  return {};
}

Result<void> FakeWindow::show() {
  auto done = operate("show");
  if (done) visible_ = true;
  return done;
}

Result<void> FakeWindow::unminimize() {
  auto done = operate("unminimize");
  if (done) minimized_ = false;
  return done;
}

Result<void> FakeWindow::set_focus() {
  auto done = operate("focus");
  if (done) focused_ = true;
  return done;
}

Result<void> FakeWindow::close() {
  auto done = operate("close");
  if (!done) return done;
  if (hand_close_request_to_page(app_, spec_.label)) return done;
  end();
  return done;
}

Result<void> FakeWindow::destroy() {
  auto done = operate("destroy");
  if (done) end();
  return done;
}

void FakeWindow::end() {
  open_ = false;
  visible_ = false;
  focused_ = false;
  page_listeners(app_).forget(spec_.label);
  app_.window_closed(spec_.label);
}

}  // namespace orvane::fake
