# Build type "CI", the one scripts/test.sh builds: the tests test the same
# code as in RelWithDebInfo (assertions off, optimised), but -O1 with line
# tables only compiles in far less time than -O2 with full debug
# information. Backtraces and core dumps still show functions and lines.
# Plain variables, since CMake itself leaves empty cache entries for a build
# type it does not know.
set(CMAKE_C_FLAGS_CI "-O1 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_CI "-O1 -g1 -DNDEBUG")
