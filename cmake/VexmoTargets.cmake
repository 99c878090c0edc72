# Warnings as errors for the project's own targets.
# GCC 12's flow-based warnings report false positives inside libstdc++'s string
# code once inlining is aggressive (optimised builds: std::string assignments
# and inserts flagged in char_traits.h); there they are silenced, so a user
# building the program sees a clean build. The developer build keeps them.
function(vexmo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                                           -Wno-error=deprecated-declarations)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized -Wno-restrict -Wno-stringop-overflow
                               -Wno-stringop-overread -Wno-array-bounds>)
  endif()
endfunction()

# A library of the project: vexmo_<name>, with the usual warnings and src/ on the include path.
function(vexmo_library name)
  add_library(vexmo_${name} ${ARGN})
  add_library(vexmo::${name} ALIAS vexmo_${name})
  vexmo_warnings(vexmo_${name})
  target_include_directories(vexmo_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# A GoogleTest executable registered with CTest.
function(vexmo_test name)
  add_executable(${name} ${ARGN})
  vexmo_warnings(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VEXMO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
                                             VEXMO_BIN_DIR="${VEXMO_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# A libFuzzer target under tests/fuzz, plus a CTest entry that replays its
# regression inputs and then fuzzes for a bounded time.
function(vexmo_fuzzer name)
  add_executable(${name} ${ARGN})
  vexmo_warnings(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  add_test(NAME ${name}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-fuzzer.sh $<TARGET_FILE:${name}> ${corpus}
                   $ENV{VEXMO_FUZZ_SECONDS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order.
function(vexmo_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS entries)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
