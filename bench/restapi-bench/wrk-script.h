// The Lua file through which wrk sends a case's request: its method,
// headers and, for each of wrk's threads in turn, a path and a body, so
// that each thread of the push load pushes a set of items of its own.
#pragma once

#include <string>
#include <vector>

struct WrkRequest
{
   std::string path;
   std::string body;
};

struct WrkScript
{
   std::string method = "GET";
   std::vector<std::string> headers; // "Name: value"
   std::vector<WrkRequest> requests;  // by thread, in turn
};

// False when the file cannot be written or a text cannot stand in it.
bool WriteWrkScript(const std::string &path, const WrkScript &script);
