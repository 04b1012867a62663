// BER (X.690 subset used by SNMP): a bounds-checked reader over a packet and
// a writer that encodes into one growing buffer.
// The reader never copies: elements are views into the caller's bytes, which
// must outlive them. It accepts definite lengths only, at most four length
// octets, and never a length beyond the bytes that remain, so a malformed or
// truncated packet ends reading with false rather than an over-read. Nesting
// is walked by the caller one known level at a time, so depth is bounded by
// the SNMP message structure itself.
// Neither class is thread-safe for shared use; each instance belongs to one
// thread at a time.
#pragma once
#include <ovtypes.h>

// Tags above 30 (multi-octet tag numbers) never occur in SNMP and are refused.
struct SNMP_BerElement
{
   uint32_t tag;
   const BYTE *content;
   size_t length;
   const BYTE *start;     // first byte of the tag
   size_t encodedLength;  // tag, length octets and content
};

class SNMP_BerReader
{
public:
   SNMP_BerReader(const BYTE *data, size_t size) : m_data(data), m_size(size) {}
   explicit SNMP_BerReader(const SNMP_BerElement &container) : m_data(container.content), m_size(container.length) {}

   bool atEnd() const { return m_offset >= m_size; }
   size_t remaining() const { return m_size - m_offset; }

   // Reads the next element; false at the end or on malformed input.
   bool next(SNMP_BerElement *element);
   // Reads the next element and requires the given tag.
   bool next(uint32_t tag, SNMP_BerElement *element);

private:
   const BYTE *m_data;
   size_t m_size;
   size_t m_offset = 0;
};

// Content decoders. Each refuses content that cannot hold the value (empty,
// or longer than the type allows after a leading zero octet).
bool BerDecodeInt32(const BYTE *content, size_t length, int32_t *value);
bool BerDecodeUInt32(const BYTE *content, size_t length, uint32_t *value);
bool BerDecodeUInt64(const BYTE *content, size_t length, uint64_t *value);
// Sub-identifiers into the caller's array; false when one exceeds 32 bits,
// the encoding is cut off, or there are more than capacity of them.
bool BerDecodeObjectId(const BYTE *content, size_t length, uint32_t *buffer, size_t capacity, size_t *count);

class SNMP_BerWriter
{
public:
   SNMP_BerWriter() = default;
   SNMP_BerWriter(const SNMP_BerWriter &) = delete;
   SNMP_BerWriter &operator=(const SNMP_BerWriter &) = delete;
   ~SNMP_BerWriter();

   // A constructed element: begin returns a mark to hand to end, which
   // writes the length in front of the content written in between.
   size_t beginConstructed(uint32_t tag);
   void endConstructed(size_t mark);

   void writeInt32(uint32_t tag, int32_t value);
   void writeUInt32(uint32_t tag, uint32_t value);
   void writeUInt64(uint32_t tag, uint64_t value);
   void writeOctets(uint32_t tag, const void *data, size_t length);
   void writeNull(uint32_t tag);
   void writeObjectId(uint32_t tag, const uint32_t *value, size_t length);
   void writeRaw(const void *data, size_t length);

   const BYTE *data() const { return m_buffer; }
   BYTE *data() { return m_buffer; }
   size_t size() const { return m_size; }
   void clear() { m_size = 0; }
   // Hands the buffer to the caller (release with MemFree); the writer is empty after.
   BYTE *detach(size_t *size);

private:
   void ensure(size_t additional);
   void writeHeader(uint32_t tag, size_t length);

   BYTE *m_buffer = nullptr;
   size_t m_size = 0;
   size_t m_capacity = 0;
};
