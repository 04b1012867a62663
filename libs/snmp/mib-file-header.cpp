// Fixed header of the compiled MIB file.
#include "mib-file-format.h"
#include <string.h>
#include <zlib.h>

// Converts the 24-byte header between its struct and its file form with bytewise little-endian
// helpers, so that the result does not depend on the host's byte order, and computes the checksum
// that ties the header to the records.
static void PutUInt32(uint8_t *p, uint32_t value)
{
   p[0] = static_cast<uint8_t>(value);
   p[1] = static_cast<uint8_t>(value >> 8);
   p[2] = static_cast<uint8_t>(value >> 16);
   p[3] = static_cast<uint8_t>(value >> 24);
}

static uint32_t GetUInt32(const uint8_t *p)
{
   return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
          (static_cast<uint32_t>(p[3]) << 24);
}

void EncodeMIBFileHeader(const MIBFileHeader &header, uint8_t *bytes)
{
   memcpy(bytes, MIB_FILE_MAGIC, 4);
   bytes[4] = header.version;
   bytes[5] = header.flags;
   bytes[6] = 0;
   bytes[7] = 0;
   PutUInt32(bytes + 8, header.timestamp);
   PutUInt32(bytes + 12, header.payloadSize);
   PutUInt32(bytes + 16, header.recordsSize);
   PutUInt32(bytes + 20, header.crc);
}

bool DecodeMIBFileHeader(const uint8_t *bytes, MIBFileHeader *header)
{
   if (memcmp(bytes, MIB_FILE_MAGIC, 4) != 0 || bytes[4] != MIB_FILE_VERSION || bytes[6] != 0 || bytes[7] != 0)
      return false;
   header->version = bytes[4];
   header->flags = bytes[5];
   header->timestamp = GetUInt32(bytes + 8);
   header->payloadSize = GetUInt32(bytes + 12);
   header->recordsSize = GetUInt32(bytes + 16);
   header->crc = GetUInt32(bytes + 20);
   // The struct is already filled when an unknown flag bit, such as 0x04, makes the result false,
   // so callers must not use it then.
   return (header->flags & ~(MIB_FILE_FLAG_COMPRESSED | MIB_FILE_FLAG_NO_DESCRIPTIONS)) == 0;
}

uint32_t MIBFileChecksum(const uint8_t *headerBytes, const uint8_t *records, size_t recordsSize)
{
   // Leaves out the last four header bytes, where the checksum itself is stored, so the value can
   // be computed before that field is filled in.
   uLong crc = crc32(0, headerBytes, MIB_FILE_HEADER_SIZE - 4);
   return static_cast<uint32_t>(crc32_z(crc, records, recordsSize));
}
