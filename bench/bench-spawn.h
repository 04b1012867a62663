// The argument vector of a program a benchmark starts with posix_spawn:
// pointers into the strings, which must outlive it, ended by a null.
#pragma once

#include <string>
#include <vector>

inline std::vector<char *> SpawnArguments(const std::vector<std::string> &arguments)
{
   std::vector<char *> argv;
   for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
   argv.push_back(nullptr);
   return argv;
}
