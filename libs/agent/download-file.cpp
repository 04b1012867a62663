// A file received in chunks: written as each chunk arrives, compressed stream chunks inflated
// first, and removed on a failed close when the receiver asks.
#include "ovagent-download.h"

#include <ovstreamcomp.h>
#include <ovunicode.h>

#include <filesystem>
#include <memory>

namespace
{
// Streams a transfer into a stdio file, in the order open, write for each chunk, close. m_file is
// null outside an open transfer, which makes write fail then, and m_decompressor carries the
// stream's state from chunk to chunk.
std::filesystem::path PathOf(const wchar_t *fileName)
{
   std::unique_ptr<char, decltype(&free)> utf8(UTF8StringFromWideString(fileName), free);
   return std::filesystem::u8path(utf8.get());
}
} // namespace

DownloadFileInfo::DownloadFileInfo(const wchar_t *fileName) : m_fileName(fileName), m_lastUpdateTime(time(nullptr))
{
}

DownloadFileInfo::~DownloadFileInfo()
{
   // Reached when close was not called; the partial file stays on disk.
   if (m_file != nullptr)
      fclose(m_file);
   delete m_decompressor;
}

bool DownloadFileInfo::open()
{
   m_lastUpdateTime = time(nullptr);
   m_file = fopen(PathOf(m_fileName).c_str(), "wb");
   return m_file != nullptr;
}

bool DownloadFileInfo::write(const uint8_t *data, size_t size, bool compressedStream)
{
   if (m_file == nullptr)
      return false;
   m_lastUpdateTime = time(nullptr);
   if (!compressedStream)
      return fwrite(data, 1, size, m_file) == size;
   const uint8_t *plain;
   size_t plainSize;
   if (!DecompressStreamChunk(&m_decompressor, data, size, &plain, &plainSize))
      return false;
   return fwrite(plain, 1, plainSize, m_file) == plainSize;
}

bool DownloadFileInfo::close(bool success, bool removeOnFailure, bool)
{
   if (m_file != nullptr)
   {
      // fclose stands first so that it runs even for a failed transfer; it flushes buffered bytes,
      // so a full disk may show only here.
      success = (fclose(m_file) == 0) && success;
      m_file = nullptr;
   }
   if (!success && removeOnFailure)
   {
      // With an error code, remove reports a missing file or a refusal without throwing.
      std::error_code error;
      std::filesystem::remove(PathOf(m_fileName), error);
   }
   return success;
}
