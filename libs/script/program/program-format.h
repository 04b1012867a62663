// Layout of compiled-program files, shared by the writer and the reader.
//
// All numbers are big-endian; offsets are absolute positions from the start
// of the file. Header: magic "OVSL", version byte, three zero bytes, the
// offsets of the code, constants, modules and functions sections, the value
// and identifier pool size hints, and from version 4 on the offset of the
// declarations section. The sections follow in that order.
//
// Version 4 keeps everything that version 3 drops, so that a program read
// back equals the one written: each instruction record carries its second
// operand (optional-call mark, expression block address), hash-map constants
// carry their entries, numbers whose text is not their plain decimal form
// ("007") are stored as that text, and a declarations section holds the
// function imports, the "const" table and the metadata. Version 3 files are
// still read.
#pragma once

#include <ovtypes.h>

namespace ovsl_format
{
constexpr uint8_t MAGIC[4] = {'O', 'V', 'S', 'L'};
constexpr uint8_t VERSION_3 = 3;
constexpr uint8_t VERSION_4 = 4;
constexpr uint8_t CURRENT_VERSION = VERSION_4;

constexpr size_t HEADER_SIZE_V3 = 32;
constexpr size_t HEADER_SIZE_V4 = 36;

constexpr size_t OFFSET_VERSION = 4;
constexpr size_t OFFSET_CODE = 8;
constexpr size_t OFFSET_CONSTANTS = 12;
constexpr size_t OFFSET_MODULES = 16;
constexpr size_t OFFSET_FUNCTIONS = 20;
constexpr size_t OFFSET_VALUE_COUNT = 24;
constexpr size_t OFFSET_IDENTIFIER_COUNT = 28;
constexpr size_t OFFSET_DECLARATIONS = 32;

// Identifier operands: a length byte of 1 to this, then the UTF-8 bytes.
constexpr uint8_t MAX_IDENTIFIER_BYTES = 126;

// Arrays and hash maps store their element count in 16 bits.
constexpr size_t MAX_CONTAINER_ELEMENTS = 0xFFFF;
} // namespace ovsl_format
