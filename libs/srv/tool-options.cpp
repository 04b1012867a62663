// The options every agent command-line tool shares. Processing goes on after
// an invalid option, so one run reports every mistake; the run ends once all
// options are read.
#include "ovsrv-server-key.h"
#include "tool-settings.h"

#include <ovdirs.h>
#include <ovgetopt.h>
#include <ovlog.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovversion.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

// Reads the options shared by the tools into their settings. ReadServerToolOptions sets the
// default key file, converts argv to UTF-8 and lets getopt walk it; each option goes to
// ApplyOption, which stores a value, prints something or passes the letter on to the tool.
// ParsePort, ParseTimeout, ParseEncryptionPolicy and ParseFingerprint print their own message and
// write their result only on success, so a rejected text leaves the earlier value in place.
// Afterwards the wide argv takes the order getopt chose, and firstArgument is the index past the
// options. In this string a colon marks an option that takes an argument.
#define COMMON_OPTIONS "AD:e:g:hK:M:O:p:s:S:vw:W:X:"
// The common string takes 27 characters, which leaves 100 for a tool's extraOptions; whatever goes
// beyond is cut off before getopt sees it.
#define MAX_OPTION_STRING 127

// Shows the settings as they stand when -h is reached: after "-K other.key -h" the key file line
// names other.key. The arguments must keep the order of the placeholders in the text.
static void PrintHelp(const ServerCommandLineTool *tool, const ServerToolSettings *settings)
{
   WriteToTerminalEx(L"%ls\n"
                     L"Common options:\n"
                     L"   -A           : Connect to agent using TLS tunnel.\n"
                     L"   -D level     : Set debug level (0..9 or off, default is off).\n"
                     L"   -e policy    : Set encryption policy. Possible values are:\n"
                     L"                    0 = Encryption disabled;\n"
                     L"                    1 = Encrypt connection only if agent requires encryption;\n"
                     L"                    2 = Encrypt connection if agent supports encryption;\n"
                     L"                    3 = Force encrypted connection;\n"
                     L"                  Default value is 2.\n"
                     L"   -g fprint    : Expected SHA-256 fingerprint of agent's certificate (implies -A).\n"
                     L"   -h           : Display help and exit.\n"
                     L"   -K file      : Specify server's key file\n"
                     L"                  (default is %ls).\n"
                     L"   -M count     : Number of additional connection attempts if connection cannot be\n"
                     L"                  established (default is 0).\n"
                     L"   -O port      : Proxy agent's port number. Default is %d.\n"
                     L"   -p port      : Agent's port number. Default is %d.\n"
                     L"   -s secret    : Shared secret for agent authentication.\n"
                     L"   -S secret    : Shared secret for proxy agent authentication.\n"
                     L"   -v           : Display version and exit.\n"
                     L"   -w seconds   : Set command timeout (default is 5 seconds).\n"
                     L"   -W seconds   : Set connection timeout (default is 30 seconds).\n"
                     L"   -X addr      : Use proxy agent at given address.\n"
                     L"\n",
                     tool->usageText, settings->keyFile, settings->agentPort, settings->agentPort);
}

// A number in decimal, hexadecimal (0x) or octal (0) that fills the whole text.
static bool ParseWholeNumber(const wchar_t *text, long minimum, long maximum, long *value)
{
   wchar_t *end;
   *value = wcstol(text, &end, 0);
   // The check for an empty text is needed because wcstol then leaves end at the terminator and
   // returns 0, which would pass as port 0. With base 0, "0x10" is 16 and "010" is 8, while "10s"
   // fails at the s. A number too large for long comes back as the largest long and fails the
   // range check. The value is written even when the result is false.
   return (*text != 0) && (*end == 0) && (*value >= minimum) && (*value <= maximum);
}

static bool ParsePort(const wchar_t *text, uint16_t *port)
{
   long value;
   if (!ParseWholeNumber(text, 0, 65535, &value))
   {
      WriteToTerminalEx(L"Invalid port number \"%ls\"\n", text);
      return false;
   }
   *port = static_cast<uint16_t>(value);
   return true;
}

static bool ParseTimeout(const wchar_t *text, uint32_t *timeoutMs)
{
   long seconds;
   // Whole seconds become milliseconds, so "5" gives 5000; the limit of 120 keeps the product at
   // 120000, well inside 32 bits.
   if (!ParseWholeNumber(text, 1, 120, &seconds))
   {
      WriteToTerminalEx(L"Invalid timeout \"%ls\"\n", text);
      return false;
   }
   *timeoutMs = static_cast<uint32_t>(seconds) * 1000;
   return true;
}

// Trailing characters are ignored, but without a digit there is no policy:
// reading that as 0 would turn encryption off unnoticed.
static bool ParseEncryptionPolicy(const wchar_t *text, int *policy)
{
   wchar_t *end;
   long value = wcstol(text, &end, 0);
   // "2x" passes as 2, while "x" fails because end has not moved, and "4" fails the range check.
   if ((end == text) || (value < 0) || (value > 3))
   {
      WriteToTerminalEx(L"Invalid encryption policy %d\n", static_cast<int>(value));
      return false;
   }
   *policy = static_cast<int>(value);
   return true;
}

// 64 hexadecimal digits; colons between them (as certificate tools print
// fingerprints) are dropped. Anything else could never match a certificate.
static bool ParseFingerprint(const wchar_t *text, uint8_t *fingerprint)
{
   std::wstring digits;
   for (const wchar_t *p = text; *p != 0; p++)
      if (*p != L':')
         digits.push_back(*p);
   // The length and the digits are checked before StrToBinW runs, so the caller's bytes stay
   // untouched on failure. The usual form with 31 colons has 95 characters and shrinks to 64.
   bool valid = (digits.size() == AGENT_CERTIFICATE_FINGERPRINT_SIZE * 2);
   for (size_t i = 0; valid && (i < digits.size()); i++)
      valid = (iswxdigit(digits[i]) != 0);
   if (!valid)
   {
      WriteToTerminalEx(L"Invalid certificate fingerprint \"%ls\"\n", text);
      return false;
   }
   StrToBinW(digits.c_str(), fingerprint, AGENT_CERTIFICATE_FINGERPRINT_SIZE);
   return true;
}

static void PrintDebugLine(const wchar_t *tag, const wchar_t *format, va_list args)
{
   // The line is put together first and written with one call. The tag is padded to 19 characters
   // so that the messages line up, and a null tag becomes an empty one.
   StringBuffer line;
   line.appendFormattedString(L"[%-19ls] ", (tag != nullptr) ? tag : L"");
   line.appendFormattedStringV(format, args);
   line.append(L"\n");
   WriteToTerminal(line);
}

static void SetDebugOutput(const wchar_t *text)
{
   // This has to come before wcstol, which would read "off" as 0 and go on to install the writer.
   if (wcscasecmp(text, L"off") == 0)
   {
      ovlog_set_debug_level(0);
      ovlog_set_debug_writer(nullptr);
      return;
   }
   ovlog_set_debug_level(static_cast<int>(wcstol(text, nullptr, 0)));
   ovlog_set_debug_writer(PrintDebugLine);
}

// Applies one option; false when it ends the run.
static bool ApplyOption(ServerCommandLineTool *tool, ServerToolSettings *settings, int option, const wchar_t *argument)
{
   long number;
   switch (option)
   {
      case 'A':
         settings->useTunnel = true;
         return true;
      case 'D':
         SetDebugOutput(argument);
         return true;
      case 'e':
         return ParseEncryptionPolicy(argument, &settings->encryptionPolicy);
      case 'g':
         settings->useTunnel = true;
         // The flag follows the latest -g, so it is true only when expectedFingerprint holds a
         // fully parsed value. A failed one clears it and also ends the run.
         settings->pinFingerprint = ParseFingerprint(argument, settings->expectedFingerprint);
         return settings->pinFingerprint;
      case 'h':
         PrintHelp(tool, settings);
         return false;
      case 'K':
         // A path longer than the buffer is cut to MAX_PATH - 1 characters and still terminated.
         wcslcpy(settings->keyFile, argument, MAX_PATH);
         return true;
      case 'M':
         if (!ParseWholeNumber(argument, 0, 100, &number))
         {
            WriteToTerminalEx(L"Invalid number of connection attempts \"%ls\"\n", argument);
            return false;
         }
         settings->connectionRetries = static_cast<uint32_t>(number);
         return true;
      case 'O':
         return ParsePort(argument, &settings->proxyPort);
      case 'p':
         return ParsePort(argument, &settings->agentPort);
      case 's':
         settings->secret = argument;
         return true;
      case 'S':
         settings->proxySecret = argument;
         return true;
      case 'v':
         WriteToTerminalEx(L"Orvane %ls Version " ORVANE_VERSION_STRING L"\n", tool->toolName);
         // False here means "do not start the tool", not an error. The caller's loop still reads
         // the options that follow.
         return false;
      case 'w':
         return ParseTimeout(argument, &settings->commandTimeout);
      case 'W':
         return ParseTimeout(argument, &settings->connectionTimeout);
      case 'X':
         settings->useProxy = true;
         wcslcpy(settings->proxyAddress, argument, TOOL_PROXY_ADDRESS_SIZE);
         return true;
      case '?': // getopt has said what was wrong
         return false;
      default:
         // Letters from extraOptions end up here. The cases above win, so a tool that lists a
         // common letter again never receives it. The argument lives only until the caller's next
         // option, so a tool that keeps it needs a copy.
         return tool->parseOption(option, argument);
   }
}

// getopt reorders the narrow copy; the tool's wide argv follows suit, so the
// index of the first argument holds for both.
static void ReorderLikeParser(ServerCommandLineTool *tool, const std::vector<char *> &parsed, const std::vector<char *> &original)
{
   // The copy is needed because argv is overwritten while it is being read. Entries are matched by
   // pointer, not by text, so two equal arguments stay apart. For "tool host -p 4701", getopt's
   // usual reordering gives "tool -p 4701 host", and firstArgument becomes 3.
   std::vector<wchar_t *> wide(tool->argv, tool->argv + tool->argc);
   for (int i = 0; i < tool->argc; i++)
      for (int j = 0; j < tool->argc; j++)
         if (parsed[i] == original[j])
            tool->argv[i] = wide[j];
}

bool ReadServerToolOptions(ServerCommandLineTool *tool, ServerToolSettings *settings)
{
   wchar_t dataDirectory[MAX_PATH];
   // The default goes in before any option is read, so that -K can replace it and -h can show it.
   GetOrvaneDirectory(ovDirData, dataDirectory, MAX_PATH);
   wcslcpy(settings->keyFile, ServerKeyFilePath(dataDirectory), MAX_PATH);

   std::string optionString = std::string(COMMON_OPTIONS) + ((tool->extraOptions != nullptr) ? tool->extraOptions : "");
   optionString.resize(std::min(optionString.size(), static_cast<size_t>(MAX_OPTION_STRING)));

   std::vector<std::string> texts;
   for (int i = 0; i < tool->argc; i++)
   {
      char *text = UTF8StringFromWideString(tool->argv[i]);
      texts.emplace_back(text);
      MemFree(text);
   }
   // Pointers are taken only once texts is complete: a growing vector moves its strings, and the
   // characters of short ones move with them. The strings must also outlive the reordering, which
   // compares these pointers.
   std::vector<char *> original;
   for (std::string &text : texts)
      original.push_back(text.data());
   original.push_back(nullptr);
   std::vector<char *> parsed = original;

   bool start = true;
   // GNU getopt takes 0 as a request to start afresh, which also drops what it remembers of an
   // earlier scan.
   optind = 0;
   int option;
   while ((option = getoptA(tool->argc, parsed.data(), optionString.c_str())) != -1)
   {
      // An option without an argument leaves optarg null and is handled with an empty text.
      String argument((optarg != nullptr) ? optarg : "");
      if (!ApplyOption(tool, settings, option, argument))
         start = false;
   }
   ReorderLikeParser(tool, parsed, original);
   settings->firstArgument = optind;
   return start;
}
