// The script host's usage text and options; options end at the script name, and what follows is
// the script's own arguments.
#include "options.h"
#include <ovgetopt.h>
#include <ovterminal.h>
#include <cstdlib>

namespace
{
struct OptionHelp
{
   const char *option;
   const wchar_t *text;
};
} // namespace

// ORDER: the usage text lists the options in this order.
static const OptionHelp s_optionHelp[] = {
   {"-5", L"Convert given script to OVSL version 5"},
   {"-b", L"Input is a binary file"},
   {"-c", L"Compile only"},
   {"-C count", L"Run script multiple times"},
   {"-d", L"Dump compiled script code"},
   {"-e name", L"Entry point"},
   {"-E", L"Show expression variables on exit"},
   {"-m", L"Show memory usage information"},
   {"-M", L"Show program metadata"},
   {"-o file", L"Write compiled script"},
   {"-r", L"Print script return value"},
   {"-R", L"Show list of required modules"},
   {"-t", L"Enable instruction trace"},
};

static void WriteUsage()
{
   WriteToTerminal(L"Usage: ovscript [options] script [arg1 [... argN]]\n\nValid options are:\n");
   for (const OptionHelp &help : s_optionHelp)
      WriteToTerminalEx(L"   %-10s %ls\n", help.option, help.text);
   WriteToTerminal(L"\n");
}

// Decimal, "0x" hexadecimal or leading-zero octal, like the C library reads them.
static long ParseCount(const char *text)
{
   return strtol(text, nullptr, 0);
}

bool ParseCommandLine(int argc, char *argv[], ScriptHostOptions *options)
{
   // "+": options end at the script name; what follows is the script's.
   int ch;
   while ((ch = getoptA(argc, argv, "+5bcC:de:EmMo:rRt")) != -1)
   {
      switch (ch)
      {
      case '5':
         options->convertToV5 = true;
         break;
      case 'b':
         options->binaryInput = true;
         break;
      case 'c':
         options->compileOnly = true;
         break;
      case 'C':
         options->runCount = ParseCount(optarg);
         break;
      case 'd':
         options->dump = true;
         break;
      case 'e':
         options->entryPoint = optarg;
         break;
      case 'E':
         options->showExpressionVariables = true;
         break;
      case 'm':
         options->showMemoryUsage = true;
         break;
      case 'M':
         options->showMetadata = true;
         break;
      case 'o':
         options->outputFile = optarg;
         break;
      case 'r':
         options->printResult = true;
         break;
      case 'R':
         options->showRequiredModules = true;
         break;
      case 't':
         options->instructionTrace = true;
         break;
      default:
         return false;
      }
   }

   if (optind >= argc)
   {
      WriteUsage();
      return false;
   }
   options->scriptFile = argv[optind];
   for (int i = optind + 1; i < argc; i++)
      options->scriptArguments.emplace_back(argv[i]);
   return true;
}
