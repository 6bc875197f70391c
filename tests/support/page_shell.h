#pragma once
// A FakeShell whose pages answer scripts, titles and pictures as the test says, each answer given on a thread of its
// own after an optional delay (as the main thread would, later), or never, in which case the callback is dropped.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/setup.h"
#include "core/studio.h"
#include "support/app_home.h"
#include "support/fake_shell.h"

class PageShell : public FakeShell {
 public:
  // The page's text answer to a script in a view, or none (a value that is not a text).
  std::function<std::optional<std::string>(const std::string& label, const std::string& script)> page;
  std::function<std::optional<std::string>(const std::string& label)> title;
  std::function<std::expected<std::string, std::string>(const std::string& label)> picture;
  std::chrono::milliseconds delay{0};
  // Holds every callback unanswered until the test ends (a page busy for good).
  bool hang = false;

  std::expected<void, std::string> eval_for_text(const std::string& label, const std::string& script,
                                                 TextAnswer on_text) override {
    record_eval(label, script);
    return later([=, this] { return page ? page(label, script) : std::nullopt; }, std::move(on_text));
  }
  std::expected<void, std::string> read_view_title(const std::string& label, TextAnswer on_title) override {
    return later([=, this] { return title ? title(label) : std::nullopt; }, std::move(on_title));
  }
  std::expected<void, std::string> snapshot_jpeg(const std::string& label, double quality,
                                                 PictureAnswer done) override {
    qualities.push_back(quality);
    auto make = [=, this]() -> std::optional<std::expected<std::string, std::string>> {
      if (!picture) return std::nullopt;
      return picture(label);
    };
    return later(make, std::move(done));
  }
  std::vector<double> qualities;

  ~PageShell() override {
    std::lock_guard l(threads_lock_);
    for (auto& t : threads_) t.join();
  }

 private:
  void record_eval(const std::string& label, const std::string& script) { (void)FakeShell::eval(label, script); }

  template <class Make, class Callback>
  std::expected<void, std::string> later(Make make, Callback cb) {
    std::lock_guard l(threads_lock_);
    if (hang) {
      held_.push_back(std::make_shared<Callback>(std::move(cb)));
      return {};
    }
    threads_.emplace_back([make, cb = std::move(cb), d = delay]() mutable {
      std::this_thread::sleep_for(d);
      if (auto v = make()) cb(std::move(*v));
      cb = nullptr;  // dropped here, on the answering thread
    });
    return {};
  }
  std::mutex threads_lock_;
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<void>> held_;
};

// A registered Studio in a fresh home, with a PageShell holding `views` as the process's shell.
struct PageStudio {
  AppHome home;
  PageShell page;
  std::shared_ptr<kelm::Studio> studio;
  explicit PageStudio(std::vector<std::string> views) {
    kelm::states().clear();
    studio = kelm::setup_core_state();
    page.set_views(std::move(views));
    kelm::set_shell(&page);
  }
  ~PageStudio() {
    kelm::set_shell(nullptr);
    kelm::states().clear();
  }
};
