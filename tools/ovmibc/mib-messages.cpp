// The MIB compiler's diagnostics, in the form for people or for the server
// that runs the compiler, and the end of the run that an error brings.
#include "mib-compiler.h"
#include "mib-messages.h"

#include <ovterminal.h>

#include <cstdarg>
#include <cstdio>

// Turns numbered diagnostics into terminal lines and decides whether the run survives them. A
// message code selects a row of a fixed table, whose severity sets the letter or coloured word
// shown and whose format takes the caller's arguments. The settings defined here are filled from
// the command line and read throughout the compiler, here to choose the output form and to decide
// whether an error ends the run.
MibCompilerSettings g_mibc;

namespace
{
enum class Severity
{
   Info,
   Warning,
   Error
};

struct MessageDefinition
{
   Severity severity;
   const char *format;
};

// Indexed directly by message code, so the rows must stay in the order of the MIBC_ numbers, and
// each format must match the arguments its callers pass.
const MessageDefinition s_messages[] = {
   { Severity::Info, "Operation completed successfully" },
   { Severity::Error, "Import symbol \"%s\" unresolved" },
   { Severity::Error, "Import module \"%s\" unresolved" },
   { Severity::Error, "Parser error - %s in line %d" },
   { Severity::Error, "Cannot open input file (%s)" },
   { Severity::Error, "Cannot resolve symbol %s" },
   { Severity::Warning, "Cannot resolve data type \"%s\" for object \"%s\"" },
   { Severity::Warning, "Object identifier started with uppercase letter in line %d" },
   { Severity::Warning, "Dangling comma character in line %d" },
   { Severity::Warning, "Module already defined in another file, second definition ignored" },
};
}

[[noreturn]] void ExitMibCompiler(int exitCode)
{
   // The block closes before exit, which does not run the destructors of local objects, so the
   // terminal mode object is destroyed first.
   if (g_mibc.pause)
   {
      WriteToTerminal(L"Press any key to continue...\n");
      TerminalInputMode singleKey(true);
      getchar();
   }
   exit(exitCode);
}

void ReportMibMessage(int code, const char *context, ...)
{
   const MessageDefinition &message = s_messages[code];
   char text[4096];
   va_list args;
   va_start(args, context);
   // Text beyond 4095 bytes is cut, and the result is still terminated.
   vsnprintf(text, sizeof(text), message.format, args);
   va_end(args);

   if (g_mibc.machineReadable)
   {
      // Indexed by Severity, so the order must follow that enum. Code 8 for module X prints
      // W:8:{X}: and then the text.
      static const wchar_t letters[] = { L'I', L'W', L'E' };
      WriteToTerminalEx(L"%c:%d:{%hs}:%hs\n", letters[static_cast<int>(message.severity)], code, context, text);
   }
   else
   {
      static const wchar_t *words[] = { L"\33[32;1minfo   ", L"\33[33;1mwarning", L"\33[31;1merror  " };
      WriteToTerminalEx(L"[%ls\33[0m] \33[36m%hs\33[0m : %hs\n", words[static_cast<int>(message.severity)], context, text);
   }
   // Codes 1 to 5 are exactly the rows marked Error. The test uses the code, not the severity, so
   // a new error row needs this range adjusted.
   if ((code >= MIBC_IMPORT_SYMBOL_UNRESOLVED) && (code <= MIBC_UNRESOLVED_SYMBOL) && !g_mibc.compileAll)
      ExitMibCompiler(1);
}

void PrintMibStep(const char *name)
{
   if (g_mibc.interactive)
      WriteToTerminalEx(L"   %-74hs\r", "");
   if (g_mibc.machineReadable)
      WriteToTerminalEx(L"P:%hs\n", name);
   else
      WriteToTerminalEx(L"\33[1m%hs\33[0m\n", name);
}

void ShowMibProgress(const char *text)
{
   if (g_mibc.interactive)
   {
      std::string shown(text);
      // Keeps the end of a long path, its most telling part: 3 dots and the last 71 bytes fill the
      // 74 columns.
      if (shown.size() > 74)
         shown = "..." + shown.substr(shown.size() - 71);
      WriteToTerminalEx(L"\33[34;1m=> %-74hs\33[0m\r", shown.c_str());
   }
}
