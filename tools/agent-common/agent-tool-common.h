// What the agent command-line tools share beyond the frame: the command line
// in wide form and the agent error line.
#pragma once

#include <ovsrv-tool.h>

#include <vector>

// The program's arguments converted from UTF-8; alive as long as the object.
class WideArguments
{
   std::vector<wchar_t *> m_argv;

public:
   WideArguments(int argc, char *argv[]);
   ~WideArguments();
   WideArguments(const WideArguments &) = delete;
   WideArguments &operator=(const WideArguments &) = delete;
   wchar_t **argv() { return m_argv.data(); }
   int argc() const { return static_cast<int>(m_argv.size()) - 1; }
};

// "code: text" of an agent error code on standard output.
void PrintAgentError(uint32_t code);

// Formatted text on standard error, in UTF-8.
void WriteToStandardError(const wchar_t *format, ...);

// The program's whole run in the tool frame: the command line converted,
// the record filled, and the frame's exit code.
int RunAgentTool(int argc, char *argv[], const wchar_t *toolName, const wchar_t *usage, const char *options,
                 std::function<bool(int, const wchar_t *)> parseOption, std::function<bool(int)> argumentsMissing,
                 std::function<int(AgentConnection *, int, wchar_t **, int, EVP_PKEY *)> execute);
