// The NAME=VALUE lines of the file a test peer's start script wrote, found
// through the environment variable that names it; empty when the variable
// is unset or the file cannot be read.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

inline std::map<std::string, std::string> ReadPeerEnvironment(const char *variable)
{
   std::map<std::string, std::string> values;
   const char *file = getenv(variable);
   if (file == nullptr)
      return values;
   std::ifstream in(file);
   std::string line;
   while (std::getline(in, line))
   {
      size_t equals = line.find('=');
      if (equals != std::string::npos)
         values[line.substr(0, equals)] = line.substr(equals + 1);
   }
   return values;
}
