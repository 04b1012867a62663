# Each target compiles its sources in batches of ORVANE_UNITY_BATCH_SIZE
# files, so the common headers are read once per batch instead of once per
# file. A file whose file-local names clash with another file's of the same
# target is marked SKIP_UNITY_BUILD_INCLUSION in the folder that defines the
# target, and compiles alone.
option(ORVANE_UNITY_BUILD "Compile each target's sources in batches" ON)
set(ORVANE_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per batch of a batched build")
set(CMAKE_UNITY_BUILD ${ORVANE_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ORVANE_UNITY_BATCH_SIZE})
# GCC warns of a class whose base lives in an anonymous namespace unless the
# class is defined in the main file; in a batch no included file is, so every
# test fixture would warn.
if(ORVANE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

# Each source file names its own log tag; the next file of a batch must not
# inherit it.
function(ov_unity_forget_file_macros directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    set_property(TARGET ${target} PROPERTY UNITY_BUILD_CODE_AFTER_INCLUDE "#undef DEBUG_TAG")
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    ov_unity_forget_file_macros(${subdirectory})
  endforeach()
endfunction()
