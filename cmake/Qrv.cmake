# Build helpers shared by every folder.

set(QRV_WARNINGS -Wall -Wextra)

if(QRV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QRV_TSAN)
  # ThreadSanitizer for the data races of threaded code (./dev.sh tsan); it
  # cannot be combined with ASan, so it has a build tree of its own.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # The options every test runs with, however ctest is started (the preset
  # and dev.sh give the same): the one suppressions file, a second stack for
  # lock-order reports, and the longest access history, so that the earlier
  # access of a race is always shown (and matched by the suppressions).
  set(QRV_TSAN_OPTIONS
    "second_deadlock_stack=1 history_size=7 suppressions=${CMAKE_SOURCE_DIR}/tools/tsan-suppressions.txt"
    CACHE STRING "TSAN_OPTIONS of the tests in the ThreadSanitizer build")
endif()
if(QRV_FUZZ)
  # Coverage for every library a fuzz target links; the targets add the driver.
  # Undefined behaviour stops the run, as in the tests.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(qrv_fuzz_all)
endif()
if(QRV_BENCHMARKS)
  # Every benchmark program and the table of their figures (./dev.sh bench).
  add_custom_target(qrv_bench_all)
endif()

# qrv_pkg_modules(<prefix> [GLOBAL] <module>...): the imported target
# PkgConfig::<prefix> of installed packages, made once per configure.
# FindPkgConfig moves a package's "-isystem DIR" flags (libzmq's, from its
# Kerberos headers) into the include folders only when it runs pkg-config,
# the first time a tree is configured; every later configure builds the
# target from the cached flags as they stand, so the compile lines differ
# from the first configure's and a second configure of a built tree would
# compile half of it again. The target is made the same way each time.
macro(qrv_pkg_modules prefix)
  if(NOT TARGET PkgConfig::${prefix})
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
    qrv_pkg_system_includes(PkgConfig::${prefix})
  endif()
endmacro()
function(qrv_pkg_system_includes target)
  get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
  if(NOT options)
    return()
  endif()
  set(kept "")
  set(folders "")
  set(next_is_folder FALSE)
  foreach(option IN LISTS options)
    if(next_is_folder)
      list(APPEND folders "${option}")
      set(next_is_folder FALSE)
    elseif(option STREQUAL "-isystem")
      set(next_is_folder TRUE)
    elseif(option MATCHES "^-isystem(.+)$")
      list(APPEND folders "${CMAKE_MATCH_1}")
    else()
      list(APPEND kept "${option}")
    endif()
  endforeach()
  if(folders)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${folders})
    set_property(TARGET ${target} PROPERTY INTERFACE_COMPILE_OPTIONS ${kept})
  endif()
endfunction()

# Warnings (and, in every preset, -Werror) for a target of our own.
function(qrv_warnings target)
  target_compile_options(${target} PRIVATE ${QRV_WARNINGS})
  if(QRV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The standard headers most of the product's sources include, precompiled once
# and reused by every library of the product (every build, so a source
# compiles the same way in each).
option(QRV_LIB_PCH "Precompile the common standard headers for the product's libraries" ON)
set(QRV_LIB_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <functional> <map> <memory> <mutex> <string> <thread> <vector>)
function(qrv_lib_pch_anchor)
  if(TARGET qrv_lib_pch)
    return()
  endif()
  # Written only when its text changed: a new time stamp at every configure
  # would build the header, and every library reusing it, again.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qrv_lib_pch.cpp
       CONTENT "// precompiled standard headers of the product's libraries\n")
  add_library(qrv_lib_pch STATIC EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/qrv_lib_pch.cpp)
  target_precompile_headers(qrv_lib_pch PRIVATE ${QRV_LIB_PCH_HEADERS})
endfunction()

# qrv_library(<name> [STATIC|SHARED] SOURCES ... [PUBLIC_INCLUDE ...] [LIBS ...] [APPCORE])
# APPCORE links the library into the appcore program.
function(qrv_library name)
  cmake_parse_arguments(A "STATIC;SHARED;APPCORE;NO_PCH" "" "SOURCES;PUBLIC_INCLUDE;LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  qrv_warnings(${name})
  if(QRV_LIB_PCH AND NOT A_NO_PCH)
    qrv_lib_pch_anchor()
    target_precompile_headers(${name} REUSE_FROM qrv_lib_pch)
  endif()
  if(A_APPCORE)
    set_property(GLOBAL APPEND PROPERTY QRV_APPCORE_LIBS ${name})
  endif()
endfunction()

# How test programs are compiled and linked. Test sources are most of the
# build: several of a program's files share one compile unit (a unity build;
# each test file keeps its cases and helpers in a namespace of its own), the
# test framework and the standard headers every test uses are precompiled once
# and reused by every test program, and the programs are linked by lld and
# without position independence (a sanitized program's start then has no
# millions of relocations to apply; about 3,400 test processes start a run).
option(QRV_TEST_UNITY "Compile several test files of a program as one unit" ON)
set(QRV_TEST_UNITY_BATCH 32 CACHE STRING "Test files per compile unit of a unity build")
option(QRV_TEST_PCH "Precompile the test framework's headers" ON)
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QRV_HAVE_LLD)

set(QRV_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h> ${QRV_LIB_PCH_HEADERS} <filesystem> <fstream> <set> <sstream>)

# The program whose precompiled header the test programs reuse: compiled with
# the flags every test program has.
function(qrv_test_pch_anchor)
  if(TARGET qrv_test_pch OR NOT QRV_TEST_PCH)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qrv_test_pch.cpp CONTENT "int main() { return 0; }\n")
  add_executable(qrv_test_pch EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/qrv_test_pch.cpp)
  target_link_libraries(qrv_test_pch PRIVATE GTest::gmock)
  target_precompile_headers(qrv_test_pch PRIVATE ${QRV_TEST_PCH_HEADERS})
  qrv_test_launcher(qrv_test_pch)
endfunction()

# The compiler cache reuses objects built with a precompiled header only when
# it may ignore the header's macros and time stamps; test programs only.
function(qrv_test_launcher target)
  if(QRV_CCACHE AND QRV_TEST_PCH)
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${QRV_CCACHE}")
  endif()
endfunction()

# Link options of a test or benchmark program.
function(qrv_program_link target)
  target_link_options(${target} PRIVATE -no-pie)
  if(QRV_HAVE_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# qrv_test(<name> SOURCES ... LIBS ... [TIMEOUT s] [PROPERTIES ...] [NO_UNITY] [OWN_PCH])
# One GoogleTest executable, its cases discovered by ctest when it runs.
# NO_UNITY compiles each file on its own; OWN_PCH precompiles the headers
# with the program's own flags (for a program whose definitions or code
# generation flags differ from the other test programs').
function(qrv_test name)
  if(NOT QRV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_UNITY;OWN_PCH" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  # What every test program may use (the test run's inter-process names).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Support)
  target_link_options(${name} PRIVATE -rdynamic)
  qrv_program_link(${name})
  qrv_warnings(${name})
  if(QRV_TEST_UNITY AND NOT A_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QRV_TEST_UNITY_BATCH})
    # A test file included in a unit is no header: a fixture in an anonymous
    # namespace under a test class is fine there.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(QRV_TEST_PCH)
    qrv_test_launcher(${name})
    if(A_OWN_PCH)
      target_precompile_headers(${name} PRIVATE ${QRV_TEST_PCH_HEADERS})
    else()
      qrv_test_pch_anchor()
      target_precompile_headers(${name} REUSE_FROM qrv_test_pch)
    endif()
  endif()
  set(environment)
  if(QRV_TSAN)
    set(environment ENVIRONMENT "TSAN_OPTIONS=${QRV_TSAN_OPTIONS}")
    # The checker runs the code five to fifteen times slower: a program's
    # own bound on a test's time, four times as long.
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} ${environment} ${A_PROPERTIES}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qrv_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program run by `./dev.sh bench`.
# Built by the target qrv_bench_all only (the bench builds it), not with the
# release tree's programs, so a run of the main job does not wait for them.
function(qrv_bench name)
  if(NOT QRV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  add_dependencies(qrv_bench_all ${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  # Benchmarks share the tests' fixtures and what they use.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Support)
  qrv_program_link(${name})
  qrv_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY QRV_BENCH_PROGRAMS $<TARGET_FILE:${name}>)
endfunction()

# qrv_fuzz(<name> SOURCES ... LIBS ... [DICT <file>]): a libFuzzer target, built
# only by `./dev.sh fuzz`. Its seeds are the files of seeds/<name> beside its
# first source (written by the target itself, tools/fuzz-seeds.sh), its
# dictionary <name>.dict there (or the DICT file, for two targets of one
# source), and <name>.options there, when present, holds flags of its own for
# the fuzzer (one a line, '#' starts a comment).
function(qrv_fuzz name)
  if(NOT QRV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "DICT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Fuzz)
  qrv_warnings(${name})
  add_dependencies(qrv_fuzz_all ${name})
  list(GET A_SOURCES 0 first)
  get_filename_component(first ${first} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(folder ${first} DIRECTORY)
  set(dict "")
  if(A_DICT)
    get_filename_component(dict ${A_DICT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  elseif(EXISTS ${folder}/${name}.dict)
    set(dict ${folder}/${name}.dict)
  endif()
  set(options "")
  if(EXISTS ${folder}/${name}.options)
    set(options ${folder}/${name}.options)
  endif()
  set_property(GLOBAL APPEND PROPERTY QRV_FUZZ_TARGETS "$<TARGET_FILE:${name}>\t${folder}/seeds/${name}\t${dict}\t${options}")
endfunction()

# Lists of benchmark and fuzz programs for dev.sh.
function(qrv_write_program_lists)
  get_property(benches GLOBAL PROPERTY QRV_BENCH_PROGRAMS)
  get_property(targets GLOBAL PROPERTY QRV_FUZZ_TARGETS)
  string(REPLACE ";" "\n" benches "${benches}")
  string(REPLACE ";" "\n" targets "${targets}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench-programs.txt CONTENT "${benches}\n")
  # Program, seed folder, dictionary and options file of each fuzz target,
  # tab-separated.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${targets}\n")
endfunction()
