// A ZIP archive written entry after entry: each entry is deflated as it
// comes and followed by a data descriptor, the central directory is written
// at close. The writer keeps the SHA-256 digest of every entry's content,
// so that a manifest can name what each entry holds. Archives and entries
// stay below 4 GiB and 65,535 entries (no ZIP64 records): a write past
// that fails rather than writing an archive no reader could take.
//
// Every write is checked: once one fails, every later call fails too, and
// close() reports it; the caller removes the file.
//
// Thread-safety: none; one writer per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

typedef struct z_stream_s z_stream;
typedef struct evp_md_ctx_st EVP_MD_CTX;

class ZipArchiveWriter
{
 public:
   ZipArchiveWriter();
   ~ZipArchiveWriter();
   ZipArchiveWriter(const ZipArchiveWriter &) = delete;
   ZipArchiveWriter &operator=(const ZipArchiveWriter &) = delete;

   // Creates the file with mode 0600; a path that exists (a file or a link)
   // is refused.
   bool open(const wchar_t *path);
   // name: UTF-8, "/" between folders. The previous entry must be ended.
   bool beginEntry(const char *name);
   bool write(const void *data, size_t size);
   bool endEntry();
   // The SHA-256 digest (32 bytes) of an ended entry's content; false for
   // an entry of no such name.
   bool getEntryDigest(const char *name, uint8_t *digest) const;
   // Ends an open entry, writes the central directory and closes the file.
   bool close();
   // Bytes written to the file so far.
   uint64_t getArchiveSize() const { return m_offset; }

 private:
   struct Entry
   {
      std::string name;
      uint32_t crc = 0;
      uint64_t compressedSize = 0;
      uint64_t size = 0;
      uint64_t headerOffset = 0;
      uint8_t digest[32] = {};
   };

   bool put(const void *data, size_t size);
   bool deflateInto(const void *data, size_t size, int flush);
   bool fail();

   FILE *m_file = nullptr;
   std::unique_ptr<z_stream> m_stream;
   EVP_MD_CTX *m_digest = nullptr;
   std::vector<Entry> m_entries;
   bool m_inEntry = false;
   bool m_failed = false;
   uint64_t m_offset = 0;
   uint16_t m_dosTime = 0;
   uint16_t m_dosDate = 0;
};
