// Byte streams: numbers in both byte orders and length-prefixed UTF-8 texts.
#include "ovbytestream.h"
#include "ovunicode.h"
#include <new>

size_t ConstByteStream::seek(ssize_t offset, int origin)
{
   ssize_t base = (origin == 1) ? static_cast<ssize_t>(m_pos) : ((origin == 2) ? static_cast<ssize_t>(m_size) : 0);
   ssize_t target = base + offset;
   if (target < 0)
      target = 0;
   m_pos = (static_cast<size_t>(target) > m_size) ? m_size : static_cast<size_t>(target);
   return m_pos;
}

size_t ConstByteStream::read(void *buffer, size_t size)
{
   size_t count = (size < remaining()) ? size : remaining();
   if (count > 0)
      memcpy(buffer, m_data + m_pos, count);
   m_pos += count;
   return count;
}

uint8_t ConstByteStream::readByte()
{
   return (m_pos < m_size) ? m_data[m_pos++] : 0;
}

// Takes up to count bytes and pads the missing ones with zero bytes.
static void ReadPadded(ConstByteStream *stream, uint8_t *bytes, size_t count)
{
   size_t read = stream->read(bytes, count);
   memset(bytes + read, 0, count - read);
}

enum class ByteOrder
{
   BIG,
   LITTLE
};

// Bit position of the byte at index i of a count-byte number.
static unsigned ByteShift(size_t i, size_t count, ByteOrder order)
{
   return static_cast<unsigned>(8 * ((order == ByteOrder::BIG) ? count - 1 - i : i));
}

static uint64_t ReadNumber(ConstByteStream *stream, size_t count, ByteOrder order)
{
   uint8_t bytes[8];
   ReadPadded(stream, bytes, count);
   uint64_t value = 0;
   for (size_t i = 0; i < count; i++)
      value |= static_cast<uint64_t>(bytes[i]) << ByteShift(i, count, order);
   return value;
}

template <typename R, typename T> static R FromBits(T bits)
{
   static_assert(sizeof(R) == sizeof(T));
   R value;
   memcpy(&value, &bits, sizeof(value));
   return value;
}

uint16_t ConstByteStream::readUInt16B()
{
   return static_cast<uint16_t>(ReadNumber(this, 2, ByteOrder::BIG));
}

uint32_t ConstByteStream::readUInt32B()
{
   return static_cast<uint32_t>(ReadNumber(this, 4, ByteOrder::BIG));
}

uint64_t ConstByteStream::readUInt64B()
{
   return ReadNumber(this, 8, ByteOrder::BIG);
}

double ConstByteStream::readDoubleB()
{
   return FromBits<double>(readUInt64B());
}

float ConstByteStream::readFloatB()
{
   return FromBits<float>(readUInt32B());
}

uint16_t ConstByteStream::readUInt16L()
{
   return static_cast<uint16_t>(ReadNumber(this, 2, ByteOrder::LITTLE));
}

uint32_t ConstByteStream::readUInt32L()
{
   return static_cast<uint32_t>(ReadNumber(this, 4, ByteOrder::LITTLE));
}

uint64_t ConstByteStream::readUInt64L()
{
   return ReadNumber(this, 8, ByteOrder::LITTLE);
}

double ConstByteStream::readDoubleL()
{
   return FromBits<double>(readUInt64L());
}

float ConstByteStream::readFloatL()
{
   return FromBits<float>(readUInt32L());
}

bool ConstByteStream::readLengthPrefix(size_t *length)
{
   if (remaining() < 2)
      return false;
   if (m_data[m_pos] & 0x80)
   {
      if (remaining() < 4)
         return false;
      *length = readUInt32B() & 0x7FFFFFFF;
   }
   else
   {
      *length = readUInt16B();
   }
   return true;
}

char *ConstByteStream::readStringUtf8()
{
   size_t length;
   if (!readLengthPrefix(&length) || (remaining() < length))
      return nullptr;
   char *text = MemAllocArray<char>(length + 1);
   read(text, length);
   text[length] = 0;
   return text;
}

wchar_t *ConstByteStream::readString()
{
   char *utf8 = readStringUtf8();
   if (utf8 == nullptr)
      return nullptr;
   wchar_t *text = WideStringFromUTF8String(utf8);
   MemFree(utf8);
   return text;
}

ByteStream::ByteStream(size_t initialCapacity) : m_capacity((initialCapacity > 0) ? initialCapacity : 64)
{
   m_buffer = MemAllocArray<uint8_t>(m_capacity);
   if (m_buffer == nullptr)
      throw std::bad_alloc();
   m_data = m_buffer;
}

ByteStream::~ByteStream()
{
   MemFree(m_buffer);
}

void ByteStream::reserveFor(size_t size)
{
   if (m_pos + size <= m_capacity)
      return;
   size_t capacity = m_capacity * 2;
   if (capacity < m_pos + size)
      capacity = m_pos + size;
   uint8_t *buffer = MemReallocArray(m_buffer, capacity);
   if (buffer == nullptr)
      throw std::bad_alloc();
   m_buffer = buffer;
   m_data = buffer;
   m_capacity = capacity;
}

void ByteStream::write(const void *data, size_t size)
{
   if (size == 0)
      return;
   reserveFor(size);
   memcpy(m_buffer + m_pos, data, size);
   m_pos += size;
   if (m_pos > m_size)
      m_size = m_pos;
}

size_t ByteStream::curlWriteFunction(char *data, size_t size, size_t count, void *context)
{
   auto stream = static_cast<ByteStream *>(context);
   stream->write(data, size * count);
   return size * count;
}

static void WriteNumber(ByteStream *stream, uint64_t value, size_t count, ByteOrder order)
{
   uint8_t bytes[8];
   for (size_t i = 0; i < count; i++)
      bytes[i] = static_cast<uint8_t>(value >> ByteShift(i, count, order));
   stream->write(bytes, count);
}

void ByteStream::writeB(uint16_t value)
{
   WriteNumber(this, value, 2, ByteOrder::BIG);
}

void ByteStream::writeB(uint32_t value)
{
   WriteNumber(this, value, 4, ByteOrder::BIG);
}

void ByteStream::writeB(uint64_t value)
{
   WriteNumber(this, value, 8, ByteOrder::BIG);
}

void ByteStream::writeB(double value)
{
   WriteNumber(this, FromBits<uint64_t>(value), 8, ByteOrder::BIG);
}

void ByteStream::writeB(float value)
{
   WriteNumber(this, FromBits<uint32_t>(value), 4, ByteOrder::BIG);
}

void ByteStream::writeL(uint16_t value)
{
   WriteNumber(this, value, 2, ByteOrder::LITTLE);
}

void ByteStream::writeL(uint32_t value)
{
   WriteNumber(this, value, 4, ByteOrder::LITTLE);
}

void ByteStream::writeL(uint64_t value)
{
   WriteNumber(this, value, 8, ByteOrder::LITTLE);
}

void ByteStream::writeL(double value)
{
   WriteNumber(this, FromBits<uint64_t>(value), 8, ByteOrder::LITTLE);
}

void ByteStream::writeL(float value)
{
   WriteNumber(this, FromBits<uint32_t>(value), 4, ByteOrder::LITTLE);
}

size_t ByteStream::writeLengthPrefix(size_t length)
{
   if (length < 0x8000)
   {
      writeB(static_cast<uint16_t>(length));
      return 2;
   }
   writeB(static_cast<uint32_t>(length | 0x80000000));
   return 4;
}

size_t ByteStream::writeString(const char *utf8, ssize_t length)
{
   size_t size = (utf8 == nullptr) ? 0 : ((length < 0) ? strlen(utf8) : static_cast<size_t>(length));
   size_t prefix = writeLengthPrefix(size);
   write(utf8, size);
   return prefix + size;
}

size_t ByteStream::writeString(const wchar_t *text, ssize_t length)
{
   if (text == nullptr)
      return writeString(static_cast<const char *>(nullptr), 0);
   size_t count = (length < 0) ? wcslen(text) : static_cast<size_t>(length);
   size_t size = wchar_utf8_len(text, count);
   char *utf8 = MemAllocArray<char>(size + 1);
   wchar_to_utf8(text, count, utf8, size + 1);
   size_t written = writeString(utf8, size);
   MemFree(utf8);
   return written;
}

uint8_t *ByteStream::takeBuffer(size_t *size)
{
   uint8_t *buffer = m_buffer;
   *size = m_size;
   m_capacity = 64;
   m_buffer = MemAllocArray<uint8_t>(m_capacity);
   if (m_buffer == nullptr)
      throw std::bad_alloc();
   m_data = m_buffer;
   m_size = 0;
   m_pos = 0;
   return buffer;
}

void ByteStream::clear()
{
   m_size = 0;
   m_pos = 0;
}
