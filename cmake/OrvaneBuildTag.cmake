# ORVANE_BUILD_TAG: the version, the number of commits and the revision,
# joined by hyphens ("7.0.6-1234-0123456789ab"). Commit count and revision
# come from git when the tree is configured; a tree without git history has
# "0" and "unknown" in their place. The tag is taken again at every
# configure, not at every commit. Module metadata holds it in 31 bytes, so
# the revision is cut to 12 hexadecimal digits.
set(ORVANE_BUILD_COMMITS 0)
set(ORVANE_BUILD_REVISION unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} RESULT_VARIABLE count_result
                  OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} RESULT_VARIABLE revision_result
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(count_result EQUAL 0 AND revision_result EQUAL 0)
    set(ORVANE_BUILD_COMMITS ${count})
    string(SUBSTRING "${revision}" 0 12 ORVANE_BUILD_REVISION)
  endif()
endif()
set(ORVANE_BUILD_TAG "${PROJECT_VERSION}-${ORVANE_BUILD_COMMITS}-${ORVANE_BUILD_REVISION}")
