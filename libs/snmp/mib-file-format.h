// Layout of the compiled MIB file, shared by its writer and its reader.
//
// The file is a fixed header followed by the payload:
//   offset size
//    0      4   magic "OMIB"
//    4      1   format version (MIB_FILE_VERSION)
//    5      1   flags: bit 0 payload is zlib-compressed, bit 1 descriptions stripped
//    6      2   zero
//    8      4   build time, seconds since the epoch
//   12      4   payload size in the file
//   16      4   size of the records once uncompressed
//   20      4   CRC-32 of header bytes 0-19 followed by the uncompressed records
// All integers are little-endian. The records describe the tree in pre-order:
// each node is its sub-identifier (varint), type code (zigzag varint), status
// and access (one byte each), six texts (name, description, textual
// convention, display hint, index, named values; each a varint of UTF-8 length
// plus one, 0 meaning none, then the bytes) and its child count (varint),
// followed by its children. The root is the first node.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define MIB_FILE_MAGIC "OMIB"
#define MIB_FILE_VERSION 1
#define MIB_FILE_HEADER_SIZE 24
#define MIB_FILE_FLAG_COMPRESSED 0x01
#define MIB_FILE_FLAG_NO_DESCRIPTIONS 0x02

// Far above any real MIB collection, low enough to refuse absurd headers
// before allocating.
#define MIB_FILE_MAX_RECORDS_SIZE (256u * 1024u * 1024u)
// zlib cannot expand data by more than about 1032 times; a header claiming
// more than this from its payload is lying.
#define MIB_FILE_MAX_EXPANSION 1100u

struct MIBFileHeader
{
   uint8_t version;
   uint8_t flags;
   uint32_t timestamp;
   uint32_t payloadSize;
   uint32_t recordsSize;
   uint32_t crc;
};

void EncodeMIBFileHeader(const MIBFileHeader &header, uint8_t *bytes);
// False when the bytes are not a header of a supported version.
bool DecodeMIBFileHeader(const uint8_t *bytes, MIBFileHeader *header);
// CRC-32 over the header (without its checksum field) and the records, so
// that a changed byte anywhere in the file is noticed.
uint32_t MIBFileChecksum(const uint8_t *headerBytes, const uint8_t *records, size_t recordsSize);
