// The progress line and the closing report of the file transfer tools.
#pragma once

#include <ovtypes.h>

#include <functional>

class TransferProgress
{
   bool m_quiet;

public:
   // Writes the label unless quiet.
   TransferProgress(bool quiet, const wchar_t *label);

   // Null in quiet mode: nothing is shown.
   std::function<void(uint64_t)> callback() const;
   // Clears the progress line unless quiet.
   void clear() const;
};

// "File transferred successfully" with size, time and rate; a transfer within
// one millisecond has an infinite rate.
void PrintTransferReport(uint64_t size, int64_t elapsedMs);

// Size of a local file, 0 when it cannot be read.
uint64_t LocalFileSize(const wchar_t *path);
