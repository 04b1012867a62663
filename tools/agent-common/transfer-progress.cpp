// The file transfer tools' progress line, rewritten in place as bytes move,
// and their transfer report.
#include "transfer-progress.h"

#include <algorithm>
#include <ovterminal.h>
#include <ovunicode.h>

#include <sys/stat.h>

TransferProgress::TransferProgress(bool quiet, const wchar_t *label) : m_quiet(quiet)
{
   if (!m_quiet)
      WriteToTerminal(label);
}

std::function<void(uint64_t)> TransferProgress::callback() const
{
   if (m_quiet)
      return nullptr;
   return [](uint64_t bytes) {
      WriteToTerminalEx(L"\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b%-16llu", static_cast<unsigned long long>(bytes));
   };
}

void TransferProgress::clear() const
{
   if (!m_quiet)
      WriteToTerminal(L"\r                        \r");
}

void PrintTransferReport(uint64_t size, int64_t elapsedMs)
{
   // A transfer within one millisecond counts as one, so the rate stays a
   // number instead of 0 / 0.
   double rate = static_cast<double>(size / 1024) / static_cast<double>(std::max<int64_t>(elapsedMs, 1)) * 1000;
   WriteToTerminalEx(L"File transferred successfully\n%llu bytes in %lld.%03d seconds (%.2f KB/sec)\n", static_cast<unsigned long long>(size),
                     static_cast<long long>(elapsedMs / 1000), static_cast<int>(elapsedMs % 1000), rate);
}

uint64_t LocalFileSize(const wchar_t *path)
{
   char *utf8 = UTF8StringFromWideString(path);
   struct stat info;
   bool found = (stat(utf8, &info) == 0);
   MemFree(utf8);
   return found ? static_cast<uint64_t>(info.st_size) : 0;
}
