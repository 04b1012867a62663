// Runs a built tool as a child process and collects what it wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ChildResult
{
   int exitCode;
   std::string output; // standard output
   std::string errors; // standard error
};

// Program path from the environment variable CTest sets (test fails when absent).
std::string ProgramPath(const char *variable);

// Standard input gets the text and is then closed (a pipe, not a terminal).
// An empty working directory keeps the caller's.
ChildResult RunChild(const std::string &program, const std::vector<std::string> &args, const std::string &input = "",
                     const std::map<std::string, std::string> &environment = {}, const std::string &workingDirectory = "");
