#pragma once
// The system opener for files on this computer: open a file or folder with its default program, and show a file
// selected in the desktop's file manager. A test sets a recording opener of its own.
#include <filesystem>
#include <string>

namespace kelm {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens the path with the default program for its type and waits for the launch; false when none could run.
  virtual bool open_path(const std::filesystem::path& path) = 0;
  // Shows the file selected in a file-manager window; best effort, nothing is reported.
  virtual void reveal(const std::filesystem::path& path) = 0;
};

// The desktop's own opener: GIO's default application for a path; the reveal asks the file manager's
// org.freedesktop.FileManager1 service on the session bus (`bus_address` empty: the session bus) and, when no file
// manager answers, opens the file's folder instead.
class SystemOpener : public Opener {
 public:
  explicit SystemOpener(std::string bus_address = {});
  bool open_path(const std::filesystem::path& path) override;
  void reveal(const std::filesystem::path& path) override;

 private:
  std::string bus_address_;
};

// The process's opener: the one set, else the desktop's own.
Opener& opener();
void set_opener(Opener* o);

}  // namespace kelm
