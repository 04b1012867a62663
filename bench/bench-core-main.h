// The entry of a benchmark program on the server core. Such a program does
// not own main(): the core's bench main (bench-core-main.cpp) connects the
// folders as the server's start-up connects them and then calls BenchMain,
// which a program with a main of its own defines; a program that only
// registers Google Benchmark cases takes the library's run as its entry
// (bench-google-benchmark-entry.cpp).
#pragma once

int BenchMain(int argc, char **argv);
