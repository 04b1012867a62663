// Option parsing of the programs over the C library's getopt and getopt_long.
#include "ovgetopt.h"

int getoptA(int argc, char *const argv[], const char *optstring)
{
   return getopt(argc, argv, optstring);
}

int getopt_longA(int argc, char *const argv[], const char *optstring, const OV_LONG_OPTION *longopts, int *longindex)
{
   return getopt_long(argc, argv, optstring, longopts, longindex);
}
