// ovdownload: fetches a file from an agent, or only its size and hashes
// with the first bytes of its content.
#include <agent-tool-common.h>
#include <transfer-progress.h>

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-tool.h>
#include <ovstreamcomp.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <ovtime.h>

#include <cwchar>
#include <string>

#define DUMP_LINE_BYTES 16

namespace
{
bool s_fingerprintOnly = false;
bool s_quiet = false;
OVCPStreamCompressionMethod s_compression = OVCP_COMPRESSION_NONE;

const wchar_t *s_usage = L"Usage: ovdownload [<options>] <host> <path to source file> [<path to destination file>]\n"
                         L"Tool specific options are:\n"
                         L"   -F           : Get file fingerprints instead of download.\n"
                         L"   -q           : Quiet mode.\n"
                         L"   -z           : Compress data stream with LZ4.\n"
                         L"   -Z           : Compress data stream with DEFLATE.\n";

bool ParseOption(int option, const wchar_t *)
{
   switch (option)
   {
      case 'F': s_fingerprintOnly = true; break;
      case 'q': s_quiet = true; break;
      case 'z': s_compression = OVCP_COMPRESSION_LZ4; break;
      case 'Z': s_compression = OVCP_COMPRESSION_DEFLATE; break;
      default: break;
   }
   return true;
}

void PrintDumpLine(const uint8_t *data, size_t offset, size_t count)
{
   std::wstring line;
   wchar_t cell[16];
   swprintf(cell, 16, L"   %04X | ", static_cast<unsigned int>(offset));
   line.append(cell);
   std::wstring characters;
   for (size_t i = 0; i < DUMP_LINE_BYTES; i++)
   {
      if (i < count)
      {
         uint8_t byte = data[offset + i];
         swprintf(cell, 16, L"%02X ", byte);
         line.append(cell);
         characters.push_back(((byte >= 32) && (byte <= 126)) ? static_cast<wchar_t>(byte) : L'.');
      }
      else
      {
         line.append(L"   ");
         characters.push_back(L' ');
      }
   }
   line.append(L"| ").append(characters).append(L"\n");
   WriteToTerminal(line.c_str());
}

int PrintFingerprint(AgentConnection *connection, const wchar_t *path)
{
   RemoteFileFingerprint fingerprint;
   uint32_t rcc = connection->getFileFingerprint(path, &fingerprint);
   if (rcc != ERR_SUCCESS)
   {
      WriteToTerminalEx(L"%u: %ls\n", rcc, AgentErrorCodeToText(rcc));
      return 1;
   }
   wchar_t md5[33], sha256[65];
   WriteToTerminalEx(L"Size.....: %llu bytes\nCRC32....: %u (0x%08X)\nMD5......: %ls\nSHA256...: %ls\n",
                     static_cast<unsigned long long>(fingerprint.size), fingerprint.crc32, fingerprint.crc32,
                     BinToStrW(fingerprint.md5, 16, md5), BinToStrW(fingerprint.sha256, 32, sha256));
   if (fingerprint.dataSize > 0)
   {
      WriteToTerminalEx(L"\nFirst %u bytes of file:\n", static_cast<unsigned int>(fingerprint.dataSize));
      for (size_t offset = 0; offset < fingerprint.dataSize; offset += DUMP_LINE_BYTES)
         PrintDumpLine(fingerprint.data, offset, std::min<size_t>(DUMP_LINE_BYTES, fingerprint.dataSize - offset));
   }
   return 0;
}

// The source's last path component, in the current directory.
std::wstring DefaultDestination(const wchar_t *source)
{
   const wchar_t *slash = wcsrchr(source, L'/');
   const wchar_t *backslash = wcsrchr(source, L'\\');
   const wchar_t *separator = (slash > backslash) ? slash : backslash;
   return (separator != nullptr) ? std::wstring(separator + 1) : std::wstring(source);
}

int Download(AgentConnection *connection, const wchar_t *source, const std::wstring &destination)
{
   if (!s_quiet)
      WriteToTerminalEx(L"Downloading to %ls\n", destination.c_str());
   int64_t start = GetMonotonicClockTime();
   TransferProgress progress(s_quiet, L"<Download>:                 ");
   uint32_t rcc = connection->downloadFile(source, destination.c_str(), false, progress.callback(), s_compression);
   progress.clear();
   if (s_quiet)
      return (rcc == ERR_SUCCESS) ? 0 : 1;
   if (rcc != ERR_SUCCESS)
   {
      WriteToTerminalEx(L"%u: %ls\n", rcc, AgentErrorCodeToText(rcc));
      return 1;
   }
   PrintTransferReport(LocalFileSize(destination.c_str()), GetMonotonicClockTime() - start);
   return 0;
}

int Execute(AgentConnection *connection, int argc, wchar_t **argv, int host)
{
   const wchar_t *source = argv[host + 1];
   if (s_fingerprintOnly)
      return PrintFingerprint(connection, source);
   std::wstring destination = (host + 2 < argc) ? std::wstring(argv[host + 2]) : DefaultDestination(source);
   return Download(connection, source, destination);
}
}

int main(int argc, char *argv[])
{
   return RunAgentTool(argc, argv, L"Agent File Download Tool", s_usage, "FqzZ", ParseOption, [](int count) { return count < 2; },
                       [](AgentConnection *connection, int argc, wchar_t **argv, int host, EVP_PKEY *) { return Execute(connection, argc, argv, host); });
}
