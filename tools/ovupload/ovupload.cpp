// ovupload: sends a local file to an agent and can then have the agent
// install it as a package or upgrade itself from it.
#include <agent-tool-common.h>
#include <transfer-progress.h>

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-tool.h>
#include <ovstreamcomp.h>
#include <ovterminal.h>
#include <ovthread.h>
#include <ovtime.h>

#include <cstdio>
#include <cwchar>

#define PACKAGE_OPTIONS_SIZE 256
#define DESTINATION_SIZE 260
#define PACKAGE_TYPE_SIZE 16
#define UPGRADE_WAIT_TURNS 60

namespace
{
struct UploadSettings
{
   wchar_t packageOptions[PACKAGE_OPTIONS_SIZE] = L"";
   wchar_t destination[DESTINATION_SIZE] = L"";
   bool install = false;
   bool upgrade = false;
   bool quiet = false;
   wchar_t packageType[PACKAGE_TYPE_SIZE] = L"executable";
   OVCPStreamCompressionMethod compression = OVCP_COMPRESSION_NONE;
};

UploadSettings s_upload;

const wchar_t *s_usage = L"Usage: ovupload [<options>] <host> <file>\n"
                         L"Tool specific options are:\n"
                         L"   -C <options> : Set package deployment options or command line (depending on package type)\n"
                         L"   -d <file>    : Fully qualified destination file name\n"
                         L"   -i           : Start installation of uploaded package.\n"
                         L"   -q           : Quiet mode.\n"
                         L"   -t <type>    : Set package type (default is \"executable\").\n"
                         L"   -u           : Start agent upgrade from uploaded package.\n"
                         L"   -z           : Compress data stream with LZ4.\n"
                         L"   -Z           : Compress data stream with DEFLATE.\n";

template <size_t N> void CopyText(wchar_t (&target)[N], const wchar_t *text)
{
   wcsncpy(target, text, N - 1);
   target[N - 1] = 0;
}

bool ParseOption(int option, const wchar_t *argument)
{
   switch (option)
   {
      case 'C': CopyText(s_upload.packageOptions, argument); break;
      case 'd': CopyText(s_upload.destination, argument); break;
      case 'i':
         s_upload.install = true;
         s_upload.upgrade = false;
         break;
      case 'u':
         s_upload.upgrade = true;
         s_upload.install = false;
         break;
      case 'q': s_upload.quiet = true; break;
      case 't': CopyText(s_upload.packageType, argument); break;
      case 'z': s_upload.compression = OVCP_COMPRESSION_LZ4; break;
      case 'Z': s_upload.compression = OVCP_COMPRESSION_DEFLATE; break;
      default: break;
   }
   return true;
}

bool Reconnect(AgentConnection *connection, EVP_PKEY *serverKey)
{
   return connection->connect(serverKey);
}

// The agent restarts after an upgrade: reconnection is tried on a fixed
// schedule, showing a bar of the two minutes it may take.
bool WaitForUpgradedAgent(AgentConnection *connection, EVP_PKEY *serverKey)
{
   if (s_upload.quiet)
   {
      ThreadSleep(40);
      for (int attempt = 0; attempt < 5; attempt++)
      {
         if (Reconnect(connection, serverKey))
            return true;
         ThreadSleep(20);
      }
      return Reconnect(connection, serverKey);
   }
   WriteToTerminal(L"Agent upgrade started, waiting for completion...\n[");
   WriteToTerminalEx(L"%ls]\r[", std::wstring(UPGRADE_WAIT_TURNS, L'.').c_str());
   for (int turn = 0; turn < UPGRADE_WAIT_TURNS; turn++)
   {
      ThreadSleep(2);
      WriteToTerminal(L"*");
      int elapsed = turn * 2;
      if ((elapsed % 10 == 0) && (elapsed > 10) && Reconnect(connection, serverKey))
      {
         WriteToTerminal(L"\n");
         return true;
      }
   }
   WriteToTerminal(L"\n");
   return Reconnect(connection, serverKey);
}

int Upgrade(AgentConnection *connection, const wchar_t *file, EVP_PKEY *serverKey)
{
   uint32_t rcc = connection->startUpgrade(file, 0, file);
   if (rcc != ERR_SUCCESS)
   {
      if (!s_upload.quiet)
         WriteToStandardError(L"%d: %ls\n", static_cast<int>(rcc), AgentErrorCodeToText(rcc));
      return 1;
   }
   connection->disconnect();
   if (!WaitForUpgradedAgent(connection, serverKey))
   {
      WriteToStandardError(L"Failed to establish connection to the agent after upgrade\n");
      return 1;
   }
   if (!s_upload.quiet)
      WriteToTerminal(L"Successfully established connection to agent after upgrade\n");
   return 0;
}

int Install(AgentConnection *connection, const wchar_t *file)
{
   uint32_t rcc = connection->installPackage(file, s_upload.packageType, s_upload.packageOptions);
   if (s_upload.quiet)
      return (rcc == ERR_SUCCESS) ? 0 : 1;
   if (rcc != ERR_SUCCESS)
   {
      WriteToStandardError(L"Cannot install package (%d: %ls)\n", static_cast<int>(rcc), AgentErrorCodeToText(rcc));
      return 1;
   }
   WriteToTerminal(L"Package installation completed successfully\n");
   return 0;
}

int Execute(AgentConnection *connection, const wchar_t *file, EVP_PKEY *serverKey)
{
   int64_t start = GetCurrentTimeMs();
   TransferProgress progress(s_upload.quiet, L"Upload:                 ");
   uint32_t rcc = connection->uploadFile(file, (s_upload.destination[0] != 0) ? s_upload.destination : nullptr, false, progress.callback(),
                                         s_upload.compression, 0);
   progress.clear();
   if (rcc != ERR_SUCCESS)
   {
      if (!s_upload.quiet)
         PrintAgentError(rcc);
      return 1;
   }
   if (!s_upload.quiet)
      PrintTransferReport(LocalFileSize(file), GetCurrentTimeMs() - start);
   if (s_upload.upgrade)
      return Upgrade(connection, file, serverKey);
   if (s_upload.install)
      return Install(connection, file);
   return 0;
}
}

int main(int argc, char *argv[])
{
   return RunAgentTool(argc, argv, L"Agent File Upload Tool", s_usage, "C:d:inqt:uzZ", ParseOption, [](int count) { return count < 2; },
                       [](AgentConnection *connection, int, wchar_t **argv, int host, EVP_PKEY *serverKey) {
                          return Execute(connection, argv[host + 1], serverKey);
                       });
}
