# Test code, unlike the code it tests, is not the product: in the CI build
# type it compiles without optimisation or debug information, which nearly
# halves the compile of a test file (most of the build), while the libraries,
# drivers and server it tests keep the build type's flags. A test program that
# compiles product sources of its own keeps the build type's flags throughout,
# so those sources are tested as they ship. Nor does the compiler collect
# its garbage before its heap reaches 512 MB, which a test batch seldom
# does: the collections took a tenth of a test batch's compile, for about a
# tenth more memory.
set(OV_TEST_CODE_OPTIONS "$<$<CONFIG:CI>:-O0;-g0;--param=ggc-min-expand=100;--param=ggc-min-heapsize=524288>")

# The test programs share precompiled headers: reading GoogleTest takes
# longer than compiling most test files, and a program on the server core
# reads the core's common headers in every batch besides. Their holders are
# compiled like test programs (position-independent executable code, and one
# holder of each pair with the test code's flags), because GCC takes a
# precompiled header only under the flags it was made with.
# ov_test_precompiled_header_holder(<name> [HEADERS <headers...>] [LIBS <targets...>] [OPTIONS <options...>])
function(ov_test_precompiled_header_holder name)
  cmake_parse_arguments(H "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  file(WRITE ${source} "")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF UNITY_BUILD OFF)
  target_compile_options(${name} PRIVATE -fPIE ${H_OPTIONS})
  target_link_libraries(${name} PRIVATE GTest::gtest ${H_LIBS})
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> ${H_HEADERS})
endfunction()

# ov_test_precompiled_header(<prefix> [HEADERS <headers...>] [LIBS <targets...>]):
# the holders <prefix>-pch and <prefix>-code-pch (test code's flags).
function(ov_test_precompiled_header prefix)
  ov_test_precompiled_header_holder(${prefix}-pch ${ARGN})
  ov_test_precompiled_header_holder(${prefix}-code-pch ${ARGN} OPTIONS ${OV_TEST_CODE_OPTIONS})
endfunction()

# True in <result> when every one of <sources> lies in a tests/ or fuzz/ folder.
function(ov_sources_are_test_code result)
  set(${result} TRUE PARENT_SCOPE)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    if(NOT relative MATCHES "(^|/)(tests|fuzz)/")
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# ov_test_helper(<source> LIBS <targets...>): a helper file that many test
# programs list among their sources compiles once, as test code, into the
# object library ov-test-helper-<file name>; a program that lists the file
# links that library instead, so the helper's objects are still all linked
# (a global test environment among them) as if compiled in.
function(ov_test_helper source)
  cmake_parse_arguments(H "" "" "LIBS" ${ARGN})
  get_filename_component(path ${source} ABSOLUTE)
  get_filename_component(file ${source} NAME_WE)
  set(name ov-test-helper-${file})
  add_library(${name} OBJECT ${path})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE ${OV_TEST_CODE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${H_LIBS} GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/libs/base/tests)
  ov_test_reuse_precompiled_header(${name} TRUE ${H_LIBS})
  set_property(GLOBAL APPEND PROPERTY OV_TEST_HELPER_SOURCES ${path})
  set_property(GLOBAL APPEND PROPERTY OV_TEST_HELPER_LIBRARIES ${name})
endfunction()

# Splits <sources> into the files a program compiles (<own>) and the helper
# libraries it links for the rest (<helpers>).
function(ov_test_split_helpers own helpers)
  get_property(helperSources GLOBAL PROPERTY OV_TEST_HELPER_SOURCES)
  get_property(helperLibraries GLOBAL PROPERTY OV_TEST_HELPER_LIBRARIES)
  set(ownSources "")
  set(linked "")
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    list(FIND helperSources ${path} index)
    if(index EQUAL -1)
      list(APPEND ownSources ${source})
    else()
      list(GET helperLibraries ${index} library)
      list(APPEND linked ${library})
    endif()
  endforeach()
  set(${own} ${ownSources} PARENT_SCOPE)
  set(${helpers} ${linked} PARENT_SCOPE)
endfunction()

# A test target takes the precompiled headers made under its flags: the
# core's as well as GoogleTest when it is on the server core.
function(ov_test_reuse_precompiled_header target test_code)
  if("ovcore" IN_LIST ARGN)
    set(headers ov-core-test)
  else()
    set(headers ov-test)
  endif()
  if(test_code)
    target_precompile_headers(${target} REUSE_FROM ${headers}-code-pch)
  else()
    target_precompile_headers(${target} REUSE_FROM ${headers}-pch)
  endif()
endfunction()

# ov_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [FIXTURES <fixtures...>])
# One GoogleTest program per library area; CTest runs each program as one test
# so the test count stays cheap to schedule on two cores.
function(ov_test name)
  if(NOT ORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  ov_test_split_helpers(sources helpers ${T_SOURCES})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${helpers})
  # A program on the server core starts from the core's test main, which
  # makes the registrations the server's start-up makes (object classes, hooks).
  if("ovcore" IN_LIST T_LIBS)
    target_link_libraries(${name} PRIVATE ${T_LIBS} ovcore-test-main GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  ov_sources_are_test_code(test_code ${sources})
  if(test_code)
    target_compile_options(${name} PRIVATE ${OV_TEST_CODE_OPTIONS})
  endif()
  ov_test_reuse_precompiled_header(${name} ${test_code} ${T_LIBS})
  # The base library's test helpers (waiting for a condition, loopback sockets) serve every test.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/libs/base/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
endfunction()

# ov_test_parts(<entry> [PROGRAM <program>] PARTS <part> <gtest filter> [<part> <filter>...])
# A long CTest entry split so that CTest runs its parts side by side: each
# part <entry>-<part> runs the tests of its filter that no earlier part
# runs, and <entry> itself keeps every test no part names, so that none is
# left out or run twice and a new test lands somewhere. The parts take the
# entry's properties (environment, fixtures, labels, locks, time-out); call
# this after they are set. A GTEST_FILTER of the entry's environment may only
# exclude ("-A:B"); the exclusion holds in every part.
function(ov_test_parts entry)
  if(NOT TEST ${entry})
    return()
  endif()
  cmake_parse_arguments(P "" "PROGRAM" "PARTS" ${ARGN})
  if(NOT P_PROGRAM)
    set(P_PROGRAM ${entry})
  endif()
  get_test_property(${entry} ENVIRONMENT environment)
  set(kept "")
  set(excluded "")
  foreach(variable IN LISTS environment)
    if(variable MATCHES "^GTEST_FILTER=-(.*)$")
      set(excluded "${CMAKE_MATCH_1}")
    elseif(variable MATCHES "^GTEST_FILTER=")
      message(FATAL_ERROR "ov_test_parts(${entry}): its GTEST_FILTER may only exclude tests")
    elseif(NOT variable STREQUAL "NOTFOUND")
      list(APPEND kept "${variable}")
    endif()
  endforeach()
  set(named "")
  if(excluded)
    set(named "${excluded}")
  endif()
  list(LENGTH P_PARTS count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR filterIndex "${index} + 1")
    list(GET P_PARTS ${index} part)
    list(GET P_PARTS ${filterIndex} filter)
    set(partFilter "${filter}")
    if(named)
      list(JOIN named ":" earlier)
      set(partFilter "${filter}-${earlier}")
    endif()
    add_test(NAME ${entry}-${part} COMMAND ${P_PROGRAM} --gtest_brief=1)
    set(partEnvironment ${kept})
    list(APPEND partEnvironment "GTEST_FILTER=${partFilter}")
    set_tests_properties(${entry}-${part} PROPERTIES ENVIRONMENT "${partEnvironment}")
    foreach(property FIXTURES_REQUIRED LABELS RESOURCE_LOCK TIMEOUT PROCESSORS)
      get_test_property(${entry} ${property} value)
      if(NOT value STREQUAL "NOTFOUND")
        set_tests_properties(${entry}-${part} PROPERTIES ${property} "${value}")
      endif()
    endforeach()
    list(APPEND named "${filter}")
  endforeach()
  list(JOIN named ":" restExcluded)
  list(APPEND kept "GTEST_FILTER=-${restExcluded}")
  set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${kept}")
endfunction()

# ov_fuzz_instrument(<target>): in a fuzzing build, the target's code gives
# libFuzzer coverage feedback; elsewhere it stays as built.
function(ov_fuzz_instrument target)
  if(ORVANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined)
  endif()
endfunction()

# ov_fuzz_targets(<library> [PREFIX p] [SOURCES ...] [LIBS ...]): every
# <area>-fuzz.cpp of the calling folder becomes the program <p><area>-fuzz,
# built with the shared SOURCES. In a fuzzing build (ORVANE_FUZZ, clang) it is
# a libFuzzer program and part of the target "fuzz"; coverage feedback has to
# come from the library under test, not only from the fuzz driver, and
# undefined behaviour must stop a run like a crash:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF
# In the test build the same target links the seed runner instead and is the
# test <p><area>-fuzz over the folder's corpus/<area>/, so every target
# builds and meets its seeds in every test run.
function(ov_fuzz_targets library)
  cmake_parse_arguments(F "" "PREFIX" "SOURCES;LIBS" ${ARGN})
  if(ORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "ORVANE_FUZZ needs clang (configure with CC=clang CXX=clang++)")
    endif()
  endif()
  ov_fuzz_instrument(${library})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*-fuzz.cpp)
  foreach(src ${sources})
    get_filename_component(area ${src} NAME_WE)
    set(name ${F_PREFIX}${area})
    if(ORVANE_FUZZ)
      add_executable(${name} ${src} ${F_SOURCES})
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer -fno-sanitize-recover=undefined)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      add_dependencies(fuzz ${name})
    else()
      add_executable(${name} ${src} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/libs/base/fuzz/seed-runner.cpp)
      ov_sources_are_test_code(test_code ${src} ${F_SOURCES})
      if(test_code)
        target_compile_options(${name} PRIVATE ${OV_TEST_CODE_OPTIONS})
      endif()
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      string(REGEX REPLACE "-fuzz$" "" seeds ${area})
      add_test(NAME ${name} COMMAND ${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${seeds})
      set_tests_properties(${name} PROPERTIES LABELS fuzz-seeds)
    endif()
    target_link_libraries(${name} PRIVATE ${library} ${F_LIBS})
  endforeach()
endfunction()
