#include "ovagent-download.h"

#include <ovstreamcomp.h>
#include <ovunicode.h>

#include <filesystem>
#include <memory>

namespace
{
std::filesystem::path PathOf(const wchar_t *fileName)
{
   std::unique_ptr<char, decltype(&free)> utf8(UTF8StringFromWideString(fileName), free);
   return std::filesystem::u8path(utf8.get());
}
} // namespace

DownloadFileInfo::DownloadFileInfo(const wchar_t *fileName, time_t fileModificationTime)
    : m_fileName(fileName), m_fileModificationTime(fileModificationTime), m_lastUpdateTime(time(nullptr))
{
}

DownloadFileInfo::~DownloadFileInfo()
{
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

void DownloadFileInfo::close(bool success, bool removeOnFailure, bool applyModificationTime)
{
   if (m_file != nullptr)
   {
      success = (fclose(m_file) == 0) && success;
      m_file = nullptr;
   }
   std::error_code error;
   std::filesystem::path path = PathOf(m_fileName);
   if (!success && removeOnFailure)
      std::filesystem::remove(path, error);
   else if (success && applyModificationTime && (m_fileModificationTime != 0))
      std::filesystem::last_write_time(path,
                                       std::filesystem::file_time_type::clock::now() +
                                           std::chrono::seconds(m_fileModificationTime - time(nullptr)),
                                       error);
}
