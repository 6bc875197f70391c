#pragma once
// An opener that records what it was asked to open or reveal, for tests; opening succeeds unless told otherwise.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/opener.h"

class RecordingOpener : public kelm::Opener {
 public:
  RecordingOpener() { kelm::set_opener(this); }
  ~RecordingOpener() override { kelm::set_opener(nullptr); }

  bool open_path(const std::filesystem::path& path) override {
    std::lock_guard hold(lock_);
    opened_.push_back(path.string());
    return open_works;
  }
  void reveal(const std::filesystem::path& path) override {
    std::lock_guard hold(lock_);
    revealed_.push_back(path.string());
  }
  std::vector<std::string> opened() {
    std::lock_guard hold(lock_);
    return opened_;
  }
  std::vector<std::string> revealed() {
    std::lock_guard hold(lock_);
    return revealed_;
  }

  bool open_works = true;

 private:
  std::mutex lock_;
  std::vector<std::string> opened_, revealed_;
};
