// Byte streams: a read cursor over bytes (ConstByteStream) and a growable
// buffer that is also written (ByteStream). They carry binary formats such as
// compiled scripts and the binary data scripts build; multi-byte numbers are
// big-endian (B) or little-endian (L) as the method name says.
//
// Not thread-safe: a stream belongs to one thread at a time. A number read
// that passes the end takes the bytes that are left, pads them with zero
// bytes in stream order and leaves the position at the end; texts that do
// not fit read as null. Callers that must tell a short stream apart check
// eos() or the remaining size first.
//
// Text encoding of writeString/readString: the UTF-8 bytes preceded by their
// count, as two big-endian bytes when the count is below 0x8000, otherwise as
// four big-endian bytes with the top bit set. No terminator is written.
// The code-page forms (readStringWCore, writeString with a code page) use the
// same count prefix when asked for one; the code page is any name iconv
// knows and UTF-8 when none is given.
#pragma once

#include "ovtypes.h"

#include <string>

class ConstByteStream
{
 protected:
   const uint8_t *m_data;
   size_t m_size;
   size_t m_pos;

   ConstByteStream() : m_data(nullptr), m_size(0), m_pos(0) {}
   // The count prefix of a text; false, having read nothing, when it does
   // not fit in the stream.
   bool readLengthPrefix(size_t *length);
   // Offset and width of the code page's zero character from the position.
   bool findTerminator(const char *codepage, size_t *size, size_t *width) const;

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
   int16_t readInt16L() { return static_cast<int16_t>(readUInt16L()); }
   uint16_t readUInt16L();
   int32_t readInt32L() { return static_cast<int32_t>(readUInt32L()); }
   uint32_t readUInt32L();
   int64_t readInt64L() { return static_cast<int64_t>(readUInt64L()); }
   uint64_t readUInt64L();
   double readDoubleL();
   float readFloatB();
   float readFloatL();

   // A text written by writeString: a new heap text (MemFree) or null when
   // the stream ends before the text does.
   char *readStringUtf8();
   wchar_t *readString();

   // A text in a code page (null: UTF-8), as a new heap text (MemFree) that
   // ends at the text's first zero character. The byte count comes from the
   // count prefix (lengthPrefixed), else from length; with length -1 and
   // nullTerminated the text runs up to the code page's zero character,
   // which is consumed. Null, with the position unchanged, when the stream
   // ends first, no count is known or the code page is unknown.
   wchar_t *readStringWCore(const char *codepage, ssize_t length, bool lengthPrefixed, bool nullTerminated);
};

class ByteStream : public ConstByteStream
{
   uint8_t *m_buffer;
   size_t m_capacity;

   void reserveFor(size_t size);
   // Returns the bytes the prefix took.
   size_t writeLengthPrefix(size_t length);

 public:
   explicit ByteStream(size_t initialCapacity = 1024);
   ByteStream(const ByteStream &) = delete;
   ByteStream &operator=(const ByteStream &) = delete;
   ~ByteStream() override;

   // Writes at the position, overwriting and growing as needed.
   void write(const void *data, size_t size);
   // A write callback of the HTTP client library's shape, context being the
   // stream: the bytes are appended and all of them are taken.
   static size_t curlWriteFunction(char *data, size_t size, size_t count, void *context);
   void writeByte(uint8_t value) { write(&value, 1); }
   void writeB(uint16_t value);
   void writeB(int16_t value) { writeB(static_cast<uint16_t>(value)); }
   void writeB(uint32_t value);
   void writeB(int32_t value) { writeB(static_cast<uint32_t>(value)); }
   void writeB(uint64_t value);
   void writeB(int64_t value) { writeB(static_cast<uint64_t>(value)); }
   void writeB(double value);
   void writeB(float value);
   void writeL(uint16_t value);
   void writeL(int16_t value) { writeL(static_cast<uint16_t>(value)); }
   void writeL(uint32_t value);
   void writeL(int32_t value) { writeL(static_cast<uint32_t>(value)); }
   void writeL(uint64_t value);
   void writeL(int64_t value) { writeL(static_cast<uint64_t>(value)); }
   void writeL(double value);
   void writeL(float value);

   // Returns the bytes written, prefix included.
   size_t writeString(const char *utf8, ssize_t length = -1);
   size_t writeString(const wchar_t *text, ssize_t length = -1);
   // The text (length -1: up to its terminator) converted to a code page
   // (null: UTF-8), optionally preceded by the count prefix of its converted
   // bytes and followed by the code page's zero character. Characters the
   // code page lacks become '?'. Returns the bytes written; 0, writing
   // nothing, when the code page is unknown.
   size_t writeString(const wchar_t *text, const char *codepage, ssize_t length, bool prependLength, bool nullTerminate);

   // Hands the buffer to the caller (MemFree) and leaves the stream empty.
   uint8_t *takeBuffer(size_t *size);
   void clear();

   // Drops what a terminal would act on instead of showing: escape
   // sequences (CSI such as cursor moves and colours, OSC up to BEL or
   // ESC backslash, character-set selections, two-byte ones) and control bytes other
   // than tab, LF and CR. The position ends at the new end.
   void removeTerminalControlCharacters();
};

// Bytes in a code page (null or empty: UTF-8) as wide text; bytes the code
// page does not define become U+FFFD, and a code page iconv does not know
// reads as UTF-8.
std::wstring DecodeCodepageText(const char *bytes, size_t length, const char *codepage);
