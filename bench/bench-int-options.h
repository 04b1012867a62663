// The command line of a benchmark whose options each take a whole number:
// "-x N" sets the number the letter names, at least 1.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>

struct IntOption
{
   char letter;
   int *value;
};

// False on a letter not listed.
inline bool ParseIntOptions(int argc, char *argv[], std::initializer_list<IntOption> options)
{
   std::string letters;
   for (const IntOption &option : options)
      letters += std::string(1, option.letter) + ":";
   int ch;
   while ((ch = getopt(argc, argv, letters.c_str())) != -1)
   {
      const IntOption *match = std::find_if(options.begin(), options.end(), [ch](const IntOption &option) { return option.letter == ch; });
      if (match == options.end())
         return false;
      *match->value = std::max(1, atoi(optarg));
   }
   return true;
}
