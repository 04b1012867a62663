// The server log as the start-up opens it: target and flags from the
// configuration file, the console writer that also feeds operators' remote
// consoles, and the header that starts every log file (version, time zone,
// configuration file and tree, secrets masked).
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-timezone.h"
#include "ovcore-sessions.h"
#include "server-internal.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovterminal.h>
#include <ovunicode.h>
#include <ovversion.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <ctime>

static const size_t CONSOLE_LOG_LINE_LIMIT = 8192;

static void ConsoleLogWriter(const wchar_t *format, ...)
{
   wchar_t text[CONSOLE_LOG_LINE_LIMIT];
   va_list args;
   va_start(args, format);
   if (vswprintf(text, CONSOLE_LOG_LINE_LIMIT, format, args) < 0)
      text[CONSOLE_LOG_LINE_LIMIT - 1] = 0;
   va_end(args);

   WriteToTerminal(text);
   OVCPMessage msg(CMD_ADM_MESSAGE, 0);
   msg.setField(VID_MESSAGE, text);
   SendMessageToConsoleSessions(msg);
}

static uint32_t LogOpenFlags()
{
   uint32_t flags = 0;
   if (IsServerFlagSet(AF_USE_SYSLOG))
      flags |= OVLOG_USE_SYSLOG;
   else if (IsServerFlagSet(AF_USE_SYSTEMD_JOURNAL))
      flags |= OVLOG_USE_SYSTEMD;
   else if (IsServerFlagSet(AF_LOG_TO_STDOUT))
      flags |= OVLOG_USE_STDOUT;
   if (IsServerFlagSet(AF_BACKGROUND_LOG_WRITER))
      flags |= OVLOG_BACKGROUND_WRITER;
   if (!IsServerFlagSet(AF_DAEMON))
      flags |= OVLOG_PRINT_TO_CONSOLE;
   if (IsServerFlagSet(AF_LOG_IN_JSON_FORMAT))
      flags |= OVLOG_JSON_FORMAT;
   return flags;
}

bool OpenServerLog()
{
   if (!IsServerFlagSet(AF_USE_SYSLOG) &&
       !ovlog_set_rotation_policy(g_logRotationMode, g_maxLogSize, g_logHistorySize, g_szDailyLogFileSuffix) && !IsServerFlagSet(AF_DAEMON))
   {
      WriteToTerminal(L"WARNING: cannot set log rotation policy; using default values\n");
   }

   const wchar_t *target = IsServerFlagSet(AF_USE_SYSLOG) ? L"OrvaneCore" : g_szLogFile;
   if (!ovlog_open(target, LogOpenFlags()))
   {
      // The log's own open of the file failed last, so errno tells why.
      const char *reason = strerror(errno);
      char *path = UTF8StringFromWideString(target);
      fprintf(stderr, "FATAL ERROR: Cannot open log file \"%s\" (%s)\n", path, reason);
      MemFree(path);
      return false;
   }
   ovlog_set_console_writer(ConsoleLogWriter);
   ovlog_set_debug_writer(nullptr);
   return true;
}

bool IsSecretConfigKey(const wchar_t *name)
{
   static const wchar_t *secretWords[] = {L"password", L"secret", L"passphrase", L"token", L"auditlogkey"};
   std::wstring lowerName(name);
   for (wchar_t &c : lowerName)
      c = static_cast<wchar_t>(towlower(c));
   for (const wchar_t *word : secretWords)
   {
      if (lowerName.find(word) != std::wstring::npos)
         return true;
   }
   return false;
}

void LogConfigTree()
{
   ovlog_write_tag(OVLOG_INFO, L"config", L"Main configuration file: %ls", g_szConfigFile);
   ovlog_write_tag(OVLOG_INFO, L"config", L"Configuration tree:");
   g_serverConfig.print([](const wchar_t *line) { ovlog_write_tag(OVLOG_INFO, L"config", L"   %ls", line); }, IsSecretConfigKey);
}

// Every rotated log file starts with what the first one started with, so
// each file can be read on its own.
static void LogRotationHook()
{
   ovlog_write_tag(OVLOG_INFO, L"startup", L"Orvane server version " ORVANE_VERSION_STRING L" build tag " ORVANE_BUILD_TAG);
   LogConfigTree();
}

void LogStartupHeader()
{
   ovlog_write_tag(OVLOG_INFO, L"startup", L"Starting Orvane server version " ORVANE_VERSION_STRING L" build tag " ORVANE_BUILD_TAG);
   wchar_t timeZone[128];
   ovlog_write_tag(OVLOG_INFO, L"startup", L"System time zone is %ls", GetSystemTimeZone(timeZone, 128));
   ovlog_write_tag(OVLOG_INFO, L"logger", L"Debug level set to %d", ovlog_get_debug_level());
   LogConfigTree();
   ovlog_set_rotation_hook(LogRotationHook);
}
