# Precompiled headers. Nearly every source of the core, the tests and the benchmarks includes Asio and nlohmann/json
# (through platform/runtime.h and platform/json.h), and every test GoogleTest: parsing them once per build instead of
# once per source file saves most of a cold build's time. A header set is compiled once by an owner target and shared
# through REUSE_FROM by targets with the same flags; g++ takes a precompiled header only where every definition it
# was made with is defined alike, so each owner carries only the definitions all its users share (-Winvalid-pch,
# which CMake adds, reports any that is not used).
set(KELM_PCH_STD <algorithm> <atomic> <chrono> <expected> <filesystem> <fstream> <functional> <map> <memory> <mutex>
  <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(KELM_PCH_CORE <asio.hpp> <nlohmann/json.hpp> ${KELM_PCH_STD})

# Asio decides whether its allocator uses std::aligned_alloc from a libstdc++ macro, so it decides differently where
# <asio.hpp> comes before any standard header (first in the precompiled set, first in platform/runtime.h) and where it
# does not. The inline aligned_new and aligned_delete then differ between sources, and a coroutine frame made by one
# was freed by the other. Decided here once, for every source that sees Asio.
target_compile_definitions(kelm_platform PUBLIC ASIO_HAS_STD_ALIGNED_ALLOC=1)

# Layer libraries: `owner` compiles `headers`, the other targets reuse them. A shared library's sources are built
# with -D<target>_EXPORTS, which differs per library and which no source reads: left out.
# A target that makes a precompiled header is cached apart per checkout (see KELM_PCH_LAUNCHER).
function(kelm_pch_owner_launcher owner)
  if(KELM_PCH_LAUNCHER)
    set_target_properties(${owner} PROPERTIES CXX_COMPILER_LAUNCHER "${KELM_PCH_LAUNCHER}")
  endif()
endfunction()

function(kelm_layer_pch owner headers)
  set_target_properties(${owner} ${ARGN} PROPERTIES DEFINE_SYMBOL "")
  kelm_pch_owner_launcher(${owner})
  target_precompile_headers(${owner} PRIVATE ${${headers}})
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endforeach()
endfunction()

# The test and benchmark programs. Owners: one for programs without GoogleTest (benchmarks), one for the tests,
# and one with GTK and WebKit for the GUI tests and GUI benchmarks. Called where GoogleTest has been found.
set(KELM_PCH_PROGRAMS ${KELM_PCH_CORE} "${CMAKE_SOURCE_DIR}/src/core/studio.h")

# Test programs, their doubles and helpers are compiled without optimisation in every build type: what they check is
# the layers' code, built with the build's own flags, while their own code gains nothing from -O2 and was most of a
# cold build's time. Their precompiled headers are made the same way (g++ refuses one made with other optimisation).
function(kelm_test_program_flags target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

function(kelm_add_program_pch_owners)
  add_library(kelm_pch_programs OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_owner.cpp)
  target_link_libraries(kelm_pch_programs PRIVATE kelmcore)
  kelm_pch_owner_launcher(kelm_pch_programs)
  target_precompile_headers(kelm_pch_programs PRIVATE ${KELM_PCH_PROGRAMS})
  add_library(kelm_pch_tests OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_owner.cpp)
  target_link_libraries(kelm_pch_tests PRIVATE kelmcore GTest::gtest GTest::gmock)
  kelm_pch_owner_launcher(kelm_pch_tests)
  target_precompile_headers(kelm_pch_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${KELM_PCH_PROGRAMS})
  kelm_test_program_flags(kelm_pch_tests)
  if(KELM_GUI)
    set(headers <gtk/gtk.h> <webkit2/webkit2.h> <gtest/gtest.h> <gmock/gmock.h> ${KELM_PCH_PROGRAMS})
    add_library(kelm_pch_gui OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_owner.cpp)
    target_link_libraries(kelm_pch_gui PRIVATE kelmgtk GTest::gtest GTest::gmock)
  kelm_pch_owner_launcher(kelm_pch_gui)
    target_precompile_headers(kelm_pch_gui PRIVATE ${headers})
    kelm_test_program_flags(kelm_pch_gui)
    if(KELM_BENCH)
      # The GUI benchmarks keep the build's optimisation, so their headers are made apart.
      add_library(kelm_pch_bench_gui OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_owner.cpp)
      target_link_libraries(kelm_pch_bench_gui PRIVATE kelmgtk GTest::gtest GTest::gmock)
    kelm_pch_owner_launcher(kelm_pch_bench_gui)
      target_precompile_headers(kelm_pch_bench_gui PRIVATE ${headers})
    endif()
  endif()
endfunction()

# Gives a test or benchmark program (or a helper library of them) the precompiled headers that fit it.
function(kelm_program_pch target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(TARGET kelm_pch_gui AND ("kelmgtk" IN_LIST libs OR "kelmtestsupport_gtk" IN_LIST libs))
    if(target MATCHES "^bench_")
      target_precompile_headers(${target} REUSE_FROM kelm_pch_bench_gui)
    else()
      target_precompile_headers(${target} REUSE_FROM kelm_pch_gui)
    endif()
    # As in the GTK layer: with GTK and WebKit precompiled, g++ 12 inlines std::string's operator+ further and reports
    # overflows inside it that cannot happen (GCC bugs 105329 and 105651).
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow>)
  elseif(NOT target MATCHES "^bench_" AND ("kelmtestsupport" IN_LIST libs OR "GTest::gtest" IN_LIST libs))
    target_precompile_headers(${target} REUSE_FROM kelm_pch_tests)
  else()
    target_precompile_headers(${target} REUSE_FROM kelm_pch_programs)
  endif()
endfunction()
