// Reading the compiled MIB file. Everything in the file is untrusted: sizes
// are checked against the file and fixed limits before any allocation, the
// tree depth is bounded, and any inconsistency gives the bad-file result.
#include "mib-file-format.h"
#include "ovsnmp-codes.h"
#include "ovsnmp-mib.h"
#include "ovunicode.h"
#include <errno.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{
// Walks the record bytes with one forward cursor that never passes m_end. getNode builds a node
// from varints, bytes and texts and calls itself for the children, so its order of reads must
// match putNode in mib-save.cpp exactly. After a failed read the cursor may stand in the middle of
// a record, so the reader must not be used further.
class RecordReader
{
   const uint8_t *m_position;
   const uint8_t *m_end;

   bool getByte(uint8_t *value)
   {
      if (m_position >= m_end)
         return false;
      *value = *m_position++;
      return true;
   }

   bool getVarint(uint32_t *value)
   {
      uint32_t result = 0;
      for (int shift = 0; shift < 35; shift += 7)
      {
         uint8_t byte;
         if (!getByte(&byte))
            return false;
         // Four groups of seven bits leave room for four more, so the fifth byte may hold at most
         // 0x0F: FF FF FF FF 0F is 0xFFFFFFFF. The mask also covers the continuation bit, which
         // rules out a sixth byte.
         if (shift == 28 && (byte & 0xF0) != 0)
            return false;
         result |= static_cast<uint32_t>(byte & 0x7F) << shift;
         if ((byte & 0x80) == 0)
         {
            *value = result;
            return true;
         }
      }
      return false;
   }

   bool getText(wchar_t **text)
   {
      uint32_t encodedLength;
      if (!getVarint(&encodedLength))
         return false;
      if (encodedLength == 0)
      {
         *text = nullptr;
         return true;
      }
      size_t length = encodedLength - 1;
      // Compares with the bytes left instead of advancing the cursor first, since a false length
      // would carry it past the end.
      if (length > static_cast<size_t>(m_end - m_position))
         return false;
      const char *utf8 = reinterpret_cast<const char *>(m_position);
      size_t wideLength = utf8_wchar_len(utf8, length);
      *text = MemAllocArray<wchar_t>(wideLength + 1);
      size_t converted = utf8_to_wchar(utf8, length, *text, wideLength + 1);
      (*text)[converted] = 0;
      m_position += length;
      return true;
   }

   // Frees the decoded texts on every way out of getNode, success included, because the node keeps
   // copies of its own.
   struct NodeFields
   {
      wchar_t *texts[6] = {};
      ~NodeFields()
      {
         for (wchar_t *text : texts)
            MemFree(text);
      }
   };

public:
   RecordReader(const uint8_t *data, size_t size) : m_position(data), m_end(data + size) {}

   bool atEnd() const { return m_position == m_end; }

   // The node and its subtree, or null when the records are malformed.
   SNMP_MIBObject *getNode(int depth)
   {
      if (depth > MIB_MAX_TREE_DEPTH)
         return nullptr;
      uint32_t id, zigzagType;
      uint8_t status, access;
      NodeFields fields;
      if (!getVarint(&id) || !getVarint(&zigzagType) || !getByte(&status) || !getByte(&access))
         return nullptr;
      for (wchar_t *&text : fields.texts)
      {
         if (!getText(&text))
            return nullptr;
      }
      // Undoes the zigzag step: an odd value gives a mask of all ones, so 1 becomes -1, while 4
      // becomes 2.
      int32_t type = static_cast<int32_t>((zigzagType >> 1) ^ (0u - (zigzagType & 1)));
      auto node = std::make_unique<SNMP_MIBObject>(id, fields.texts[0], type, status, access, fields.texts[1], fields.texts[2],
                                                   fields.texts[3], fields.texts[4], fields.texts[5]);

      // No allocation follows from the count itself: each child consumes
      // bytes, so a false count runs out of records and fails.
      uint32_t childCount;
      if (!getVarint(&childCount))
         return nullptr;
      for (uint32_t i = 0; i < childCount; i++)
      {
         // A null child makes this call return as well, which destroys node and, through its
         // destructor, the children added so far. Only a complete subtree reaches release().
         SNMP_MIBObject *child = getNode(depth + 1);
         if (child == nullptr)
            return nullptr;
         node->addChild(child);
      }
      return node.release();
   }
};

// Closes the descriptor on each return path of the two public functions; the -1 of a failed open
// is held but not closed.
class FileDescriptor
{
   int m_fd;

public:
   explicit FileDescriptor(int fd) : m_fd(fd) {}
   ~FileDescriptor()
   {
      if (m_fd >= 0)
         close(m_fd);
   }
   int get() const { return m_fd; }
};
} // namespace

// read() may deliver fewer bytes than asked for, so the loop goes on until size is used up. End of
// file before that is a failure, and a size of 0 succeeds without a read.
static bool ReadExactly(int fd, uint8_t *buffer, size_t size)
{
   while (size > 0)
   {
      ssize_t count = read(fd, buffer, size);
      if (count < 0 && errno == EINTR)
         continue;
      if (count <= 0)
         return false;
      buffer += count;
      size -= static_cast<size_t>(count);
   }
   return true;
}

// The descriptor, or -1 with *result set to the file-not-found result, which
// also covers files that exist but cannot be read.
static int OpenMIBFile(const wchar_t *fileName, uint32_t *result)
{
   char *path = UTF8StringFromWideString(fileName);
   int fd = (path != nullptr) ? open(path, O_RDONLY | O_CLOEXEC) : -1;
   MemFree(path);
   *result = (fd >= 0) ? SNMP_ERR_SUCCESS : SNMP_ERR_FILE_IO;
   return fd;
}

// Reads and checks the header against the file's actual size.
static uint32_t ReadHeader(int fd, MIBFileHeader *header, uint8_t *headerBytes)
{
   struct stat st;
   if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
      return SNMP_ERR_BAD_FILE;
   if (st.st_size < MIB_FILE_HEADER_SIZE || !ReadExactly(fd, headerBytes, MIB_FILE_HEADER_SIZE) ||
       !DecodeMIBFileHeader(headerBytes, header))
      return SNMP_ERR_BAD_FILE;
   // The match must be exact: a payload of 1000 bytes needs a file of 1024. This also keeps the
   // payload buffer allocated later from exceeding the real file.
   if (static_cast<uint64_t>(st.st_size) != MIB_FILE_HEADER_SIZE + static_cast<uint64_t>(header->payloadSize))
      return SNMP_ERR_BAD_FILE;
   if (header->recordsSize > MIB_FILE_MAX_RECORDS_SIZE)
      return SNMP_ERR_BAD_FILE;
   bool compressed = (header->flags & MIB_FILE_FLAG_COMPRESSED) != 0;
   if (!compressed && header->payloadSize != header->recordsSize)
      return SNMP_ERR_BAD_FILE;
   // The product is taken in 64 bits because a payload of 4,000,000 bytes would already overflow
   // 32. A payload of 100 bytes may claim at most 110,000 bytes of records.
   if (compressed && header->recordsSize > static_cast<uint64_t>(header->payloadSize) * MIB_FILE_MAX_EXPANSION)
      return SNMP_ERR_BAD_FILE;
   return SNMP_ERR_SUCCESS;
}

static bool Decompress(const std::vector<uint8_t> &payload, size_t expectedSize, std::vector<uint8_t> *records)
{
   records->resize(expectedSize);
   uLongf size = expectedSize;
   uLong sourceSize = payload.size();
   // A record set of the declared size that leaves compressed bytes unread is
   // as damaged as one that comes out short.
   return uncompress2(records->data(), &size, payload.data(), &sourceSize) == Z_OK && size == expectedSize &&
          sourceSize == payload.size();
}

static uint32_t ParseRecords(const std::vector<uint8_t> &records, SNMP_MIBObject **root)
{
   RecordReader reader(records.data(), records.size());
   SNMP_MIBObject *tree = reader.getNode(0);
   if (tree == nullptr)
      return SNMP_ERR_BAD_FILE;
   // Bytes left over after the root's subtree mean that counts and data disagree, so the finished
   // tree is dropped.
   if (!reader.atEnd())
   {
      delete tree;
      return SNMP_ERR_BAD_FILE;
   }
   *root = tree;
   return SNMP_ERR_SUCCESS;
}

// Sets *root only on success; the caller then owns the tree.
uint32_t SnmpLoadMIBTree(const wchar_t *fileName, SNMP_MIBObject **root)
{
   uint32_t openResult;
   FileDescriptor file(OpenMIBFile(fileName, &openResult));
   if (file.get() < 0)
      return openResult;

   MIBFileHeader header;
   uint8_t headerBytes[MIB_FILE_HEADER_SIZE];
   uint32_t result = ReadHeader(file.get(), &header, headerBytes);
   if (result != SNMP_ERR_SUCCESS)
      return result;

   std::vector<uint8_t> payload(header.payloadSize);
   if (!ReadExactly(file.get(), payload.data(), payload.size()))
      return SNMP_ERR_BAD_FILE;

   std::vector<uint8_t> records;
   if (header.flags & MIB_FILE_FLAG_COMPRESSED)
   {
      if (!Decompress(payload, header.recordsSize, &records))
         return SNMP_ERR_BAD_FILE;
   }
   else
   {
      records.swap(payload);
   }

   // Needs the uncompressed records, so it follows decompression, and it precedes parsing so that
   // altered records build no nodes.
   if (MIBFileChecksum(headerBytes, records.data(), records.size()) != header.crc)
      return SNMP_ERR_BAD_FILE;
   return ParseRecords(records, root);
}

// Checks the form and sizes of the header but neither reads the payload nor verifies the checksum,
// so success here does not promise that the tree will load. *timestamp is left alone on failure.
uint32_t SnmpGetMIBTreeTimestamp(const wchar_t *fileName, uint32_t *timestamp)
{
   uint32_t openResult;
   FileDescriptor file(OpenMIBFile(fileName, &openResult));
   if (file.get() < 0)
      return openResult;
   MIBFileHeader header;
   uint8_t headerBytes[MIB_FILE_HEADER_SIZE];
   uint32_t result = ReadHeader(file.get(), &header, headerBytes);
   if (result == SNMP_ERR_SUCCESS)
      *timestamp = header.timestamp;
   return result;
}
