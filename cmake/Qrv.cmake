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
endif()
if(QRV_FUZZ)
  # Coverage for every library a fuzz target links; the targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(qrv_fuzz_all)
endif()

# Warnings (and, in the dev preset, -Werror) for a target of our own.
function(qrv_warnings target)
  target_compile_options(${target} PRIVATE ${QRV_WARNINGS})
  if(QRV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qrv_library(<name> [STATIC|SHARED] SOURCES ... [PUBLIC_INCLUDE ...] [LIBS ...] [APPCORE])
# APPCORE links the library into the appcore program.
function(qrv_library name)
  cmake_parse_arguments(A "STATIC;SHARED;APPCORE" "" "SOURCES;PUBLIC_INCLUDE;LIBS" ${ARGN})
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
  if(A_APPCORE)
    set_property(GLOBAL APPEND PROPERTY QRV_APPCORE_LIBS ${name})
  endif()
endfunction()

# qrv_test(<name> SOURCES ... LIBS ... [TIMEOUT s])
# One GoogleTest executable, its cases discovered by ctest when it runs.
function(qrv_test name)
  if(NOT QRV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  target_link_options(${name} PRIVATE -rdynamic)
  qrv_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} ${A_PROPERTIES}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qrv_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program run by `./dev.sh bench`.
function(qrv_bench name)
  if(NOT QRV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  qrv_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY QRV_BENCH_PROGRAMS $<TARGET_FILE:${name}>)
endfunction()

# qrv_fuzz(<name> SOURCES ... LIBS ...): a libFuzzer target, built only by `./dev.sh fuzz`.
function(qrv_fuzz name)
  if(NOT QRV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  add_dependencies(qrv_fuzz_all ${name})
  set_property(GLOBAL APPEND PROPERTY QRV_FUZZ_PROGRAMS $<TARGET_FILE:${name}>)
endfunction()

# Lists of benchmark and fuzz programs for dev.sh.
function(qrv_write_program_lists)
  get_property(benches GLOBAL PROPERTY QRV_BENCH_PROGRAMS)
  get_property(fuzzers GLOBAL PROPERTY QRV_FUZZ_PROGRAMS)
  string(REPLACE ";" "\n" benches "${benches}")
  string(REPLACE ";" "\n" fuzzers "${fuzzers}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench-programs.txt CONTENT "${benches}\n")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-programs.txt CONTENT "${fuzzers}\n")
endfunction()
