// Command-line option parsing for the programs: the C library's getopt and
// getopt_long on narrow arguments, with its option table type. State lives
// in the C library's optarg, optind, opterr and optopt; set optind to 0
// before parsing a second argument vector in one process.
//
// Not thread-safe (the C library's state is process-wide); programs parse
// their options on the main thread before starting others.
#pragma once

#include <getopt.h>

// Long-option table row: name, has_arg (no_argument, required_argument,
// optional_argument), flag pointer (null: return val), val. A row of
// zeros ends the table.
typedef struct option OV_LONG_OPTION;

int getoptA(int argc, char *const argv[], const char *optstring);
int getopt_longA(int argc, char *const argv[], const char *optstring, const OV_LONG_OPTION *longopts, int *longindex);
