# The compiler's scanner and parser are generated into the build tree from
# scanner.l (flex) and grammar.y (bison).
find_package(BISON 3.8 REQUIRED)
find_package(FLEX 2.6 REQUIRED)

BISON_TARGET(OVSLGrammar ${CMAKE_CURRENT_SOURCE_DIR}/compiler/grammar.y ${CMAKE_CURRENT_BINARY_DIR}/grammar.cpp
             DEFINES_FILE ${CMAKE_CURRENT_BINARY_DIR}/grammar.hpp)
FLEX_TARGET(OVSLScanner ${CMAKE_CURRENT_SOURCE_DIR}/compiler/scanner.l ${CMAKE_CURRENT_BINARY_DIR}/scanner.cpp)
ADD_FLEX_BISON_DEPENDENCY(OVSLScanner OVSLGrammar)

target_sources(ovsl PRIVATE ${BISON_OVSLGrammar_OUTPUTS} ${FLEX_OVSLScanner_OUTPUTS})
target_include_directories(ovsl PRIVATE ${OVSL_STAGE_DIRS} ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(ovsl PRIVATE PkgConfig::JANSSON)
# Generated code: its unused helpers are not ours to remove.
set_source_files_properties(${FLEX_OVSLScanner_OUTPUTS} ${BISON_OVSLGrammar_OUTPUTS}
                            PROPERTIES COMPILE_OPTIONS "-Wno-unused-function;-Wno-sign-compare;-Wno-unused-but-set-variable"
                                       SKIP_PRECOMPILE_HEADERS ON)

# Unit tests reach the internal headers of every stage and share helpers.
if(TARGET script-tests)
  target_include_directories(script-tests PRIVATE ${OVSL_STAGE_DIRS} ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(script-tests PRIVATE PkgConfig::JANSSON)
endif()


if(ORVANE_FUZZ_TARGETS)
  add_subdirectory(fuzz)
endif()
