# ccache, when installed, shared by every checkout on the machine: paths under
# the source root are hashed relative to it and the working folder is left
# out of the hash, so a fresh clone in another folder hits what an earlier
# checkout compiled. The settings travel with each compile instead of living
# in a user's ccache.conf, so a new machine needs nothing set up by hand.
# __FILE__ names files relative to the source root, or every file that uses
# it (each test) would differ between checkouts. Precompiled headers are only
# cached when their macros and time stamps are not held against them.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(ORVANE_CCACHE_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                             CCACHE_SLOPPINESS=pch_defines,time_macros
                             ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVANE_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVANE_CCACHE_LAUNCHER})
endif()

# A precompiled header records the absolute paths of the headers it read: one
# made in another checkout and taken from the cache would make this
# checkout's copies of those headers different files, read a second time
# (class redefinitions). A target that precompiles headers of its own keeps
# its absolute paths in the hash, so its compilations hit only in the
# checkout that made them; so do those of the targets that reuse such a
# header, whose contents (and their paths) are in their hash.
function(ov_cache_within_checkout target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                          "env;CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()
