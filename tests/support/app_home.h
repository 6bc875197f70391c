#pragma once
// A temporary home for one test: HOME and the three XDG roots point inside it, so the app's configuration, data
// and cache folders are fresh and private to the test.
#include <cstdlib>
#include <filesystem>

#include "support/tempdir.h"

class AppHome {
 public:
  AppHome() {
    ::setenv("HOME", dir_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir_.path() / "cache").c_str(), 1);
    ::unsetenv("KELM_SERVERS");
  }
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path settings() const { return dir_.path() / "config" / "org.kelmhub.studio" / "settings.json"; }

 private:
  TempDir dir_;
};
