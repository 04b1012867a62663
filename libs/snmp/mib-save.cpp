// Writing the compiled MIB file: records, optional compression, and an
// atomic replace so that a reader never sees a half-written file.
#include "mib-file-format.h"

#include "ovsnmp-codes.h"
#include "ovsnmp-mib.h"
#include "ovunicode.h"
#include <ovfileio.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{
class RecordWriter
{
   std::vector<uint8_t> m_bytes;
   bool m_skipDescriptions;

   void putVarint(uint32_t value)
   {
      // Low seven bits go first, with the top bit set while more follow: 300 becomes AC 02.
      while (value >= 0x80)
      {
         m_bytes.push_back(static_cast<uint8_t>(value | 0x80));
         value >>= 7;
      }
      m_bytes.push_back(static_cast<uint8_t>(value));
   }

   void putText(const wchar_t *text)
   {
      if (text == nullptr)
      {
         putVarint(0);
         return;
      }
      size_t length = wchar_utf8_len(text, -1);
      putVarint(static_cast<uint32_t>(length + 1));
      size_t start = m_bytes.size();
      // The extra byte gives wchar_to_utf8 room for a terminator, which pop_back then removes
      // because the file stores lengths instead.
      m_bytes.resize(start + length + 1);
      wchar_to_utf8(text, -1, reinterpret_cast<char *>(&m_bytes[start]), length + 1);
      m_bytes.pop_back();
   }

public:
   explicit RecordWriter(bool skipDescriptions) : m_skipDescriptions(skipDescriptions) {}

   // False when the tree is deeper than any loader accepts.
   bool putNode(const SNMP_MIBObject *node, int depth)
   {
      if (depth > MIB_MAX_TREE_DEPTH)
         return false;
      putVarint(node->getObjectId());
      int32_t type = node->getType();
      // Zigzag keeps small negative codes short: -1 becomes 1 and 2 becomes 4, one byte each,
      // where -1 as a plain unsigned value would take five.
      putVarint((static_cast<uint32_t>(type) << 1) ^ static_cast<uint32_t>(type >> 31));
      // Status and access must fit in 0 to 255, as higher bits are lost here.
      m_bytes.push_back(static_cast<uint8_t>(node->getStatus()));
      m_bytes.push_back(static_cast<uint8_t>(node->getAccess()));
      putText(node->getName());
      putText(m_skipDescriptions ? nullptr : node->getDescription());
      putText(node->getTextualConvention());
      putText(node->getDisplayHint());
      putText(node->getIndex());
      putText(node->getNamedValues());

      // The count stands before the children in the file, so the list is walked once to count and
      // once to write.
      uint32_t count = 0;
      for (const SNMP_MIBObject *child = node->getFirstChild(); child != nullptr; child = child->getNext())
         count++;
      putVarint(count);
      for (const SNMP_MIBObject *child = node->getFirstChild(); child != nullptr; child = child->getNext())
      {
         if (!putNode(child, depth + 1))
            return false;
      }
      return true;
   }

   const std::vector<uint8_t> &bytes() const { return m_bytes; }
};
} // namespace

static bool Compress(const std::vector<uint8_t> &input, std::vector<uint8_t> *output)
{
   // compressBound gives the worst case, so the buffer is large enough; compress2 sets size to the
   // bytes really used and the second resize cuts the rest.
   uLongf size = compressBound(input.size());
   output->resize(size);
   if (compress2(output->data(), &size, input.data(), input.size(), Z_BEST_COMPRESSION) != Z_OK)
      return false;
   output->resize(size);
   return true;
}

static bool ReplaceFile(const char *path, const uint8_t *header, const std::vector<uint8_t> &payload)
{
   std::vector<char> temporaryPath(path, path + strlen(path));
   static const char suffix[] = ".XXXXXX";
   // sizeof counts the terminating zero that mkstemp needs. The temporary file lies beside the
   // target because rename works only within one file system.
   temporaryPath.insert(temporaryPath.end(), suffix, suffix + sizeof(suffix));
   int fd = mkstemp(temporaryPath.data());
   if (fd < 0)
      return false;
   // mkstemp creates the file for its owner alone, so the mode is widened for other readers. fsync
   // comes before the rename, or a crash could leave the final name on incomplete data.
   bool success = fchmod(fd, 0644) == 0 && WriteFully(fd, header, MIB_FILE_HEADER_SIZE) &&
                  WriteFully(fd, payload.data(), payload.size()) && fsync(fd) == 0;
   // close stands first in the expression so that it runs even after a failed write; its own error
   // also prevents the rename.
   success = (close(fd) == 0) && success;
   if (success)
      success = rename(temporaryPath.data(), path) == 0;
   if (!success)
      unlink(temporaryPath.data());
   return success;
}

uint32_t SnmpSaveMIBTree(const wchar_t *fileName, const SNMP_MIBObject *root, uint32_t flags)
{
   RecordWriter writer((flags & SMT_SKIP_DESCRIPTIONS) != 0);
   // Refuses here, before any file is touched, what the loader would reject for its depth or size.
   if (!writer.putNode(root, 0) || writer.bytes().size() > MIB_FILE_MAX_RECORDS_SIZE)
      return SNMP_ERR_PARAM;

   const std::vector<uint8_t> &records = writer.bytes();
   std::vector<uint8_t> compressed;
   bool compress = (flags & SMT_COMPRESS_DATA) != 0;
   if (compress && !Compress(records, &compressed))
      return SNMP_ERR_FILE_IO;
   const std::vector<uint8_t> &payload = compress ? compressed : records;

   MIBFileHeader header;
   header.version = MIB_FILE_VERSION;
   header.flags = (compress ? MIB_FILE_FLAG_COMPRESSED : 0) | ((flags & SMT_SKIP_DESCRIPTIONS) ? MIB_FILE_FLAG_NO_DESCRIPTIONS : 0);
   header.timestamp = static_cast<uint32_t>(time(nullptr));
   header.payloadSize = static_cast<uint32_t>(payload.size());
   header.recordsSize = static_cast<uint32_t>(records.size());
   header.crc = 0;
   uint8_t headerBytes[MIB_FILE_HEADER_SIZE];
   EncodeMIBFileHeader(header, headerBytes);
   // The checksum is taken over encoded header bytes, so the header is encoded once to compute it
   // and again to store it.
   header.crc = MIBFileChecksum(headerBytes, records.data(), records.size());
   EncodeMIBFileHeader(header, headerBytes);

   char *path = UTF8StringFromWideString(fileName);
   bool written = ReplaceFile(path, headerBytes, payload);
   MemFree(path);
   return written ? SNMP_ERR_SUCCESS : SNMP_ERR_FILE_IO;
}
