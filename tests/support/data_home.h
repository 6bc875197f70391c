#pragma once
// A temporary XDG data folder for one test: the app's data folder lies inside it.
#include <cstdlib>
#include <filesystem>

#include "support/tempdir.h"

class DataHome {
 public:
  DataHome() { ::setenv("XDG_DATA_HOME", dir_.path().c_str(), 1); }
  std::filesystem::path app() const { return dir_.path() / "org.kelmhub.studio"; }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  TempDir dir_;
};
