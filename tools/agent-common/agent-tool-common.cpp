// The command line in wide form and the agent error line of the agent tools.
#include "agent-tool-common.h"

#include <ovsrv-agent-connection.h>
#include <ovterminal.h>
#include <ovunicode.h>

#include <cstdarg>
#include <cstdio>

WideArguments::WideArguments(int argc, char *argv[])
{
   for (int i = 0; i < argc; i++)
      m_argv.push_back(WideStringFromUTF8String(argv[i]));
   m_argv.push_back(nullptr);
}

WideArguments::~WideArguments()
{
   for (wchar_t *arg : m_argv)
      MemFree(arg);
}

void PrintAgentError(uint32_t code)
{
   WriteToTerminalEx(L"%d: %ls\n", static_cast<int>(code), AgentErrorCodeToText(code));
}

void WriteToStandardError(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   va_end(args);
   char *utf8 = text.getUTF8String();
   fputs(utf8, stderr);
   MemFree(utf8);
}

int RunAgentTool(int argc, char *argv[], const wchar_t *toolName, const wchar_t *usage, const char *options,
                 std::function<bool(int, const wchar_t *)> parseOption, std::function<bool(int)> argumentsMissing,
                 std::function<int(AgentConnection *, int, wchar_t **, int, EVP_PKEY *)> execute)
{
   WideArguments arguments(argc, argv);
   ServerCommandLineTool tool;
   tool.argv = arguments.argv();
   tool.argc = arguments.argc();
   tool.toolName = toolName;
   tool.usageText = usage;
   tool.extraOptions = options;
   tool.parseOption = std::move(parseOption);
   tool.argumentsMissing = std::move(argumentsMissing);
   tool.execute = std::move(execute);
   return ExecuteServerCommandLineTool(&tool);
}
