// The lines a test's client program printed (its standard output and, as
// the command redirects it, its errors), for the WebSocket tests whose
// python3-websockets clients print what the server sent, one line a
// message.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs the shell command to its end; its lines without their line ends,
// none when it cannot start.
inline std::vector<std::string> CommandOutputLines(const std::string &command)
{
   std::vector<std::string> lines;
   FILE *client = popen(command.c_str(), "r");
   if (client == nullptr)
      return lines;
   char line[65536];
   while (fgets(line, sizeof(line), client) != nullptr)
   {
      std::string text(line);
      if (!text.empty() && (text.back() == '\n'))
         text.pop_back();
      lines.push_back(text);
   }
   pclose(client);
   return lines;
}
