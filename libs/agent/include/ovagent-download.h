// A file received in chunks from a peer: open creates it for writing, each
// chunk is written as it arrives (a compressed stream chunk is decompressed
// first; chunks of one stream must come in order), and close ends the
// transfer. The time of the last open or write tells a receiver whether the
// transfer went idle.
//
// Thread-safety: one transfer belongs to one thread at a time.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

class StreamCompressor;

class DownloadFileInfo
{
 public:
   explicit DownloadFileInfo(const wchar_t *fileName);
   virtual ~DownloadFileInfo();
   DownloadFileInfo(const DownloadFileInfo &) = delete;
   DownloadFileInfo &operator=(const DownloadFileInfo &) = delete;

   // Creates or truncates the file; false when it cannot be opened.
   virtual bool open();
   virtual bool write(const uint8_t *data, size_t size, bool compressedStream);
   // success: the whole file arrived. removeOnFailure: a failed transfer
   // leaves no partial file. The last flag is reserved: callers pass false.
   // True when the file is complete: the transfer succeeded and its last
   // bytes reached the disk.
   virtual bool close(bool success, bool removeOnFailure, bool reserved);

   const wchar_t *getFileName() const { return m_fileName; }
   time_t getLastUpdateTime() const { return m_lastUpdateTime; }

 private:
   String m_fileName;
   time_t m_lastUpdateTime;
   FILE *m_file = nullptr;
   StreamCompressor *m_decompressor = nullptr;
};
