#pragma once
// A machine whose only fonts are Latin ones (fonts-dejavu-core): a fontconfig configuration of the test's own, named
// by FONTCONFIG_FILE in a process started with it, that knows only the DejaVu folder.
#include <filesystem>
#include <fstream>
#include <string>

// The DejaVu fonts draw Latin (and Greek and Cyrillic), no Indian script.
inline constexpr const char* kLatinFontsFolder = "/usr/share/fonts/truetype/dejavu";

// Writes <folder>/fonts.conf (its cache beside it) and answers its path.
inline std::filesystem::path write_latin_fonts_only_config(const std::filesystem::path& folder) {
  std::filesystem::path file = folder / "fonts.conf";
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>"
                      << kLatinFontsFolder << "</dir>\n  <cachedir>" << (folder / "fontconfig-cache").string()
                      << "</cachedir>\n</fontconfig>\n";
  return file;
}
