// A window of the fake application: its state is a few flags a test can read and set, and
// every operation is logged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/app/ui/window.hpp"

namespace orvane::fake {

class FakeApp;

class FakeWindow : public Window {
 public:
  FakeWindow(FakeApp& app, WindowSpec window_spec);

  const std::string& label() const override { return spec_.label; }
  const WindowSpec& window_spec() const override { return spec_; }
  Result<void> show() override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<void> close() override;
  Result<void> print() override { return operate("print"); }
  bool is_open() const override { return open_; }
  bool is_visible() const override { return visible_; }
  bool is_minimized() const override { return minimized_; }
  bool is_focused() const override { return focused_; }
  std::string title() const override { return spec_.title; }
  std::string url() const override;
  Result<void> destroy() override;
  Result<void> start_dragging() override { return operate("start_dragging"); }

  // "show", "unminimize", "focus", "close", "print", "destroy", "start_dragging", in the order
  // they were asked for.
  const std::vector<std::string>& operations() const { return operations_; }
  // The next operation of this name fails with text (and still is logged).
  void fail_operation(std::string name, std::string text);
  void set_minimized(bool minimized) { minimized_ = minimized; }

 private:
  Result<void> operate(const char* name);
  void end();
  FakeApp& app_;
  WindowSpec spec_;
  bool open_ = true;
  bool visible_ = true;
  bool minimized_ = false;
  bool focused_ = false;
  std::vector<std::string> operations_;
  std::vector<std::pair<std::string, std::string>> failures_;
};

}  // namespace orvane::fake
