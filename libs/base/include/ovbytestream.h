// Byte streams: a read cursor over bytes (ConstByteStream) and a growable
// buffer that is also written (ByteStream). They carry binary formats such as
// compiled scripts; multi-byte numbers are big-endian unless a reader or
// writer says otherwise.
//
// Not thread-safe: a stream belongs to one thread at a time. Reads past the
// end read nothing and return zero (or null for texts); callers that must
// tell a short stream apart check eos() or the remaining size first.
//
// Text encoding of writeString/readString: the UTF-8 bytes preceded by their
// count, as two big-endian bytes when the count is below 0x8000, otherwise as
// four big-endian bytes with the top bit set. No terminator is written.
#pragma once

#include "ovtypes.h"

class ConstByteStream
{
 protected:
   const uint8_t *m_data;
   size_t m_size;
   size_t m_pos;

   ConstByteStream() : m_data(nullptr), m_size(0), m_pos(0) {}

 public:
   // The bytes stay the caller's and must outlive the stream.
   ConstByteStream(const uint8_t *data, size_t size) : m_data(data), m_size(size), m_pos(0) {}
   virtual ~ConstByteStream() = default;

   const uint8_t *buffer() const { return m_data; }
   size_t size() const { return m_size; }
   size_t pos() const { return m_pos; }
   size_t remaining() const { return m_size - m_pos; }
   bool eos() const { return m_pos >= m_size; }

   // origin 0 from the start, 1 from the current position, 2 from the end;
   // the result is clamped to the stream. Returns the new position.
   size_t seek(ssize_t offset, int origin = 0);

   // Copies up to size bytes; returns how many were read.
   size_t read(void *buffer, size_t size);
   uint8_t readByte();
   int16_t readInt16B() { return static_cast<int16_t>(readUInt16B()); }
   uint16_t readUInt16B();
   int32_t readInt32B() { return static_cast<int32_t>(readUInt32B()); }
   uint32_t readUInt32B();
   int64_t readInt64B() { return static_cast<int64_t>(readUInt64B()); }
   uint64_t readUInt64B();
   double readDoubleB();

   // A text written by writeString: a new heap text (MemFree) or null when
   // the stream ends before the text does.
   char *readStringUtf8();
   wchar_t *readString();
};

class ByteStream : public ConstByteStream
{
   uint8_t *m_buffer;
   size_t m_capacity;

   void reserveFor(size_t size);

 public:
   explicit ByteStream(size_t initialCapacity = 1024);
   ByteStream(const ByteStream &) = delete;
   ByteStream &operator=(const ByteStream &) = delete;
   ~ByteStream() override;

   // Writes at the position, overwriting and growing as needed.
   void write(const void *data, size_t size);
   void writeByte(uint8_t value) { write(&value, 1); }
   void writeB(uint16_t value);
   void writeB(int16_t value) { writeB(static_cast<uint16_t>(value)); }
   void writeB(uint32_t value);
   void writeB(int32_t value) { writeB(static_cast<uint32_t>(value)); }
   void writeB(uint64_t value);
   void writeB(int64_t value) { writeB(static_cast<uint64_t>(value)); }
   void writeB(double value);

   // Returns the bytes written, prefix included.
   size_t writeString(const char *utf8, ssize_t length = -1);
   size_t writeString(const wchar_t *text, ssize_t length = -1);

   // Hands the buffer to the caller (MemFree) and leaves the stream empty.
   uint8_t *takeBuffer(size_t *size);
   void clear();
};
