// Command line of the script host: what to do with the script, and the
// arguments the script itself gets.
#pragma once

#include <string>
#include <vector>

struct ScriptHostOptions
{
   bool convertToV5 = false;
   bool binaryInput = false;
   bool compileOnly = false;
   long runCount = 1;
   bool dump = false;
   std::string entryPoint;
   bool showExpressionVariables = false;
   bool showMemoryUsage = false;
   bool showMetadata = false;
   std::string outputFile;
   bool printResult = false;
   bool showRequiredModules = false;
   bool instructionTrace = false;
   std::string scriptFile;
   std::vector<std::string> scriptArguments;
};

// Exit code when the command line cannot be used.
#define EXIT_BAD_COMMAND_LINE 127

// False after a bad option (the C library has said which) or a missing
// script name (the usage text has been written).
bool ParseCommandLine(int argc, char *argv[], ScriptHostOptions *options);
