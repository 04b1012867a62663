// curl against the web API server of the test process on 127.0.0.1: one
// request, its status, headers and body.
#pragma once

#include <ovcore-sessions-webapi.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct Reply
{
   int status = 0;
   std::string headers;
   std::string body;
};

inline std::string TempPath(const char *name)
{
   return std::string(testing::TempDir()) + "webapi-" + std::to_string(getpid()) + "-" + name;
}

// curl with the given arguments against the server's URL for the path.
inline Reply Curl(const std::string &arguments, const std::string &path)
{
   std::string headerFile = TempPath("headers"), bodyFile = TempPath("body");
   std::string command = "curl -s -m 30 -H 'Expect:' -D " + headerFile + " -o " + bodyFile + " " + arguments +
                         " 'http://127.0.0.1:" + std::to_string(GetRestAPIPort()) + path + "'";
   EXPECT_NE(system(command.c_str()), -1);
   Reply reply;
   for (const auto &[file, text] : {std::pair{headerFile, &reply.headers}, std::pair{bodyFile, &reply.body}})
   {
      FILE *f = fopen(file.c_str(), "rb");
      if (f == nullptr)
         continue;
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;)
         text->append(buffer, n);
      fclose(f);
      remove(file.c_str());
   }
   if (reply.headers.size() > 12)
      reply.status = atoi(reply.headers.c_str() + 9);
   return reply;
}
