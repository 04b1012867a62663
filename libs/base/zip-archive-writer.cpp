// ZIP archives written entry by entry through zlib's raw deflate, with a
// data descriptor after each entry (its sizes are known only at its end)
// and the central directory at the close.
#include "ovzip.h"
#include "ovlibcrypto.h"

#include "ovstring.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <ctime>

namespace
{
constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;
constexpr uint32_t DATA_DESCRIPTOR_SIGNATURE = 0x08074b50;
constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014b50;
constexpr uint32_t END_OF_DIRECTORY_SIGNATURE = 0x06054b50;
// Sizes known after the data, names in UTF-8.
constexpr uint16_t ENTRY_FLAGS = 0x0008 | 0x0800;
constexpr uint16_t METHOD_DEFLATE = 8;
constexpr uint16_t VERSION_NEEDED = 20;
// Made on Unix, by the 2.0 format: readers then take the file mode below.
constexpr uint16_t VERSION_MADE_BY = (3 << 8) | 20;
// The upper 16 bits of the external attributes carry the Unix mode: 0100600 is a regular file that
// its owner can read and write.
constexpr uint32_t FILE_MODE_ATTRIBUTES = 0100600u << 16;
// Without ZIP64 records no size or offset may reach this.
constexpr uint64_t LIMIT_32 = 0xFFFFFFFFu;
constexpr size_t MAX_ENTRIES = 0xFFFF;

// Builds a header byte by byte in little-endian order, independent of the machine's byte order and
// of struct padding. Each call returns the record, so fields chain in file order.
class Record
{
 public:
   Record &u16(uint16_t value)
   {
      m_bytes.push_back(static_cast<char>(value & 0xFF));
      m_bytes.push_back(static_cast<char>(value >> 8));
      return *this;
   }
   // Takes 64 bits but writes the low 32; put and write keep offsets and sizes below LIMIT_32.
   // 0x04034b50 comes out as 50 4b 03 04.
   Record &u32(uint64_t value)
   {
      for (int shift = 0; shift < 32; shift += 8)
         m_bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
      return *this;
   }
   Record &text(const std::string &value)
   {
      m_bytes += value;
      return *this;
   }
   const std::string &bytes() const { return m_bytes; }

 private:
   std::string m_bytes;
};
} // namespace

ZipArchiveWriter::ZipArchiveWriter() : m_stream(std::make_unique<z_stream>()) {}

// m_inEntry tells whether a deflate state is live. An archive dropped without close gets no
// central directory.
ZipArchiveWriter::~ZipArchiveWriter()
{
   if (m_inEntry)
      deflateEnd(m_stream.get());
   if (m_digest != nullptr)
      LibCrypto().EVP_MD_CTX_free(m_digest);
   if (m_file != nullptr)
      fclose(m_file);
}

// A failure is permanent: after it beginEntry and write refuse, and close returns false. A call
// out of turn, such as beginEntry inside an open entry, counts as a failure too.
bool ZipArchiveWriter::fail()
{
   m_failed = true;
   return false;
}

bool ZipArchiveWriter::open(const wchar_t *path)
{
   if (m_file != nullptr)
      return false;
   char *utf8 = String(path).getUTF8String();
   // O_EXCL refuses a path that already exists, a symbolic link included, and mode 0600 gives
   // access to the owner only.
   int fd = ::open(utf8, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
   MemFree(utf8);
   if (fd == -1)
      return false;
   m_file = fdopen(fd, "wb");
   if (m_file == nullptr)
   {
      ::close(fd);
      return false;
   }
   time_t now = time(nullptr);
   struct tm local;
   localtime_r(&now, &local);
   // DOS time counts seconds in twos: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 28079. Every entry
   // gets this time of opening.
   m_dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
   m_dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
   return true;
}

bool ZipArchiveWriter::put(const void *data, size_t size)
{
   if ((m_offset + size >= LIMIT_32) || (fwrite(data, 1, size, m_file) != size))
      return fail();
   m_offset += size;
   return true;
}

bool ZipArchiveWriter::beginEntry(const char *name)
{
   if ((m_file == nullptr) || m_failed || m_inEntry || (m_entries.size() >= MAX_ENTRIES) || (strlen(name) > 0xFFFF))
      return fail();
   Entry entry;
   entry.name = name;
   entry.headerOffset = m_offset;
   Record header;
   header.u32(LOCAL_HEADER_SIGNATURE).u16(VERSION_NEEDED).u16(ENTRY_FLAGS).u16(METHOD_DEFLATE).u16(m_dosTime).u16(m_dosDate);
   // The CRC and both sizes are zero here; bit 0x0008 of the flags sends readers to the data
   // descriptor for them.
   header.u32(0).u32(0).u32(0).u16(static_cast<uint16_t>(entry.name.size())).u16(0).text(entry.name);
   if (!put(header.bytes().data(), header.bytes().size()))
      return false;
   *m_stream = z_stream();
   // Negative window bits give raw deflate, without the zlib header and trailer, which have no
   // place in a ZIP entry.
   if (deflateInit2(m_stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return fail();
   if (m_digest == nullptr)
      m_digest = LibCrypto().EVP_MD_CTX_new();
   if ((m_digest == nullptr) || !LibCrypto().EVP_DigestInit_ex(m_digest, LibCrypto().EVP_sha256(), nullptr))
   {
      deflateEnd(m_stream.get());
      return fail();
   }
   // Added last, so an entry whose setup failed stays out of the directory, and m_inEntry is true
   // only while endEntry or the destructor still has to call deflateEnd.
   m_entries.push_back(entry);
   m_inEntry = true;
   return true;
}

bool ZipArchiveWriter::deflateInto(const void *data, size_t size, int flush)
{
   Entry &entry = m_entries.back();
   m_stream->next_in = static_cast<Bytef *>(const_cast<void *>(data));
   m_stream->avail_in = static_cast<uInt>(size);
   unsigned char buffer[65536];
   do
   {
      m_stream->next_out = buffer;
      m_stream->avail_out = sizeof(buffer);
      int rc = deflate(m_stream.get(), flush);
      // Z_BUF_ERROR is no failure: when the output exactly filled the buffer, the loop calls once
      // more and deflate may have nothing left to give.
      if (rc == Z_STREAM_ERROR)
         return fail();
      size_t produced = sizeof(buffer) - m_stream->avail_out;
      if ((produced > 0) && !put(buffer, produced))
         return false;
      entry.compressedSize += produced;
   } while ((m_stream->avail_out == 0) || ((flush == Z_FINISH) && (m_stream->avail_in > 0)));
   return true;
}

bool ZipArchiveWriter::write(const void *data, size_t size)
{
   if (!m_inEntry || m_failed)
      return fail();
   Entry &entry = m_entries.back();
   // zlib counts in 32 bits: larger blocks go in parts.
   const auto *bytes = static_cast<const unsigned char *>(data);
   while (size > 0)
   {
      size_t part = (size > (1u << 30)) ? (1u << 30) : size;
      // The uncompressed size needs its own limit, as data that compresses well can reach it long
      // before put sees that many bytes.
      if (entry.size + part >= LIMIT_32)
         return fail();
      entry.crc = static_cast<uint32_t>(crc32(entry.crc, bytes, static_cast<uInt>(part)));
      if (!LibCrypto().EVP_DigestUpdate(m_digest, bytes, part) || !deflateInto(bytes, part, Z_NO_FLUSH))
         return fail();
      entry.size += part;
      bytes += part;
      size -= part;
   }
   return true;
}

bool ZipArchiveWriter::endEntry()
{
   if (!m_inEntry)
      return fail();
   // Cleared first because deflateEnd runs below on success and failure alike, and the destructor
   // must not run it again. Z_FINISH also gives an entry without data its closing deflate block.
   m_inEntry = false;
   bool finished = !m_failed && deflateInto(nullptr, 0, Z_FINISH);
   deflateEnd(m_stream.get());
   Entry &entry = m_entries.back();
   if (!finished || !LibCrypto().EVP_DigestFinal_ex(m_digest, entry.digest, nullptr))
      return fail();
   Record descriptor;
   descriptor.u32(DATA_DESCRIPTOR_SIGNATURE).u32(entry.crc).u32(entry.compressedSize).u32(entry.size);
   return put(descriptor.bytes().data(), descriptor.bytes().size());
}

// With duplicate names the first one added wins. The caller's buffer needs room for the whole
// digest array of an entry.
bool ZipArchiveWriter::getEntryDigest(const char *name, uint8_t *digest) const
{
   for (size_t i = 0; i < m_entries.size(); i++)
   {
      // The entry being written has no digest yet.
      if ((m_entries[i].name == name) && !(m_inEntry && (i + 1 == m_entries.size())))
      {
         memcpy(digest, m_entries[i].digest, sizeof(m_entries[i].digest));
         return true;
      }
   }
   return false;
}

bool ZipArchiveWriter::close()
{
   if (m_file == nullptr)
      return false;
   // The result can be ignored here, as a failure stays in m_failed.
   if (m_inEntry)
      endEntry();
   uint64_t directoryOffset = m_offset;
   for (const Entry &entry : m_entries)
   {
      if (m_failed)
         break;
      Record header;
      header.u32(CENTRAL_HEADER_SIGNATURE).u16(VERSION_MADE_BY).u16(VERSION_NEEDED).u16(ENTRY_FLAGS).u16(METHOD_DEFLATE);
      header.u16(m_dosTime).u16(m_dosDate).u32(entry.crc).u32(entry.compressedSize).u32(entry.size);
      header.u16(static_cast<uint16_t>(entry.name.size())).u16(0).u16(0).u16(0).u16(0).u32(FILE_MODE_ATTRIBUTES).u32(entry.headerOffset);
      header.text(entry.name);
      put(header.bytes().data(), header.bytes().size());
   }
   Record end;
   end.u32(END_OF_DIRECTORY_SIGNATURE).u16(0).u16(0).u16(static_cast<uint16_t>(m_entries.size())).u16(static_cast<uint16_t>(m_entries.size()));
   // The directory's size is worked out before the end record itself moves m_offset.
   end.u32(m_offset - directoryOffset).u32(directoryOffset).u16(0);
   if (!m_failed)
      put(end.bytes().data(), end.bytes().size());
   // The last buffered bytes reach the disk only here, so a full disk may
   // show itself first at this point.
   bool flushed = (fflush(m_file) == 0) && (fsync(fileno(m_file)) == 0);
   // The file is closed even after a failure, and m_file is reset whatever fclose returns, since
   // the stream is gone by then; a second close returns false.
   bool closed = (fclose(m_file) == 0);
   m_file = nullptr;
   return !m_failed && flushed && closed;
}
