# The studio's web-process module (src/platform/gtk/webext): it stops a course-page view's main-frame request to an
# address the studio refused before the request leaves. Every web context loads it from KELM_WEB_EXTENSION_DIR.
# Included after kelm_platform_gtk is made (inside if(KELM_GUI)).
pkg_check_modules(WEBKIT_WEB_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
set(KELM_WEB_EXTENSION_DIR "${CMAKE_BINARY_DIR}/web-extensions" CACHE PATH
  "Folder the studio's web processes load its module from (where a package installs libkelm-web-extension.so)")
add_library(kelm-web-extension MODULE ${CMAKE_SOURCE_DIR}/src/platform/gtk/webext/main_frame_guard.cpp)
target_include_directories(kelm-web-extension PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kelm-web-extension PRIVATE PkgConfig::WEBKIT_WEB_EXTENSION)
# Loaded into WebKit's own processes, which carry no sanitizer runtime.
target_compile_options(kelm-web-extension PRIVATE -fno-sanitize=all)
target_link_options(kelm-web-extension PRIVATE -fno-sanitize=all)
set_target_properties(kelm-web-extension PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/web-extensions")
# Only the file that names the folder knows it: a definition for the whole library would differ from the one its
# precompiled headers were made with, which the GTK app library shares.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/gtk/navigation.gtk.cpp PROPERTIES
  COMPILE_DEFINITIONS "KELM_WEB_EXTENSION_DIR=\"${KELM_WEB_EXTENSION_DIR}\"" SKIP_PRECOMPILE_HEADERS ON)
add_dependencies(kelm_platform_gtk kelm-web-extension)
