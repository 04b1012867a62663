// The server executable's command-line help and its version text.
#include "launcher.h"

#include <ovcore-server.h>
#include <ovstring.h>
#include <ovterminal.h>
#include <ovversion.h>

// Prints the option table or the version text to the terminal. The usage text is gathered in one
// buffer and written with a single call, while the version goes out in two. The table is display
// text only: changing a row here does not change which options are accepted.
void PrintUsage()
{
   // clang-format off
   static const wchar_t *lines[][2] = {
      {L"-A <entry>", L"Add configuration file entry"},
      {L"-e", L"Run database check on startup"},
      {L"-c <file>", L"Set non-default configuration file"},
      {L"-C", L"Check configuration and exit"},
      {L"-d", L"Run as daemon/service"},
      {L"-D <level>", L"Set debug level (valid levels are 0..9)"},
      {L"-G", L"Generate configuration file and exit"},
      {L"-h", L"Display help and exit"},
      {L"-I", L"Install systemd service"},
      {L"-L <user>", L"Login name for service account"},
      {L"-l", L"Show log file location"},
      {L"-m", L"Ignore service start command if service is configured for manual start"},
      {L"-M", L"Create service with manual start"},
      {L"-P <passwd>", L"Password for service account"},
      {L"-q", L"Disable interactive console"},
      {L"-R", L"Remove systemd service"},
      {L"-s", L"Start systemd service"},
      {L"-S", L"Stop systemd service"},
      {L"-t <tag>:<level>", L"Set debug level for specific tag"},
      {L"-T", L"Enable SQL query trace"},
      {L"-v", L"Display version and exit"}};
   // clang-format on

   StringBuffer text;
   text.appendFormattedString(L"Orvane Server Version %ls Build %ls\n\nUsage: orvaned [<options>]\n\nValid options are:\n",
                              ORVANE_VERSION_STRING, ORVANE_BUILD_TAG);
   // Options are left-aligned and padded to 17 characters to line up the colons. The longest, "-t
   // <tag>:<level>", has 16; one beyond 17 would not be cut but would push its colon out of line.
   for (const auto &line : lines)
      text.appendFormattedString(L"   %-17ls: %ls\n", line[0], line[1]);
   text.append(L"\n");
   WriteToTerminal(text.cstr());
}

void PrintVersion()
{
   WriteToTerminalEx(L"Orvane Server Version %ls Build %ls (UNICODE)\n", ORVANE_VERSION_STRING, ORVANE_BUILD_TAG);
   // The pointer is used within this statement only: if the call returns a temporary, it lives
   // just until the statement ends.
   WriteToTerminal(GetServerBuildInfo().cstr());
}
