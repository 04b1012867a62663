// BER reading and writing: elements read in place with every length checked against the packet,
// the content decoders of integers and OIDs, and the writer's headers and constructed elements.
#include "ovsnmp-ber.h"

// Returns false both at the end of the data and for a malformed element. In either case m_offset
// and *element are unchanged, because they are written only after all checks have passed.
bool SNMP_BerReader::next(SNMP_BerElement *element)
{
   if (m_offset >= m_size)
      return false;
   const BYTE *start = m_data + m_offset;
   size_t available = m_size - m_offset;
   if (available < 2)
      return false;
   // Multi-octet tag numbers (low five bits all set) never occur in SNMP.
   if ((start[0] & 0x1F) == 0x1F)
      return false;
   size_t pos = 2;
   size_t length = start[1];
   if (length & 0x80)
   {
      // Indefinite form (0x80) is not allowed in SNMP; more than four length
      // octets cannot describe anything that fits in a message.
      size_t octets = length & 0x7F;
      // The length octets must lie inside the packet before the loop reads them. For 82 01 00
      // after the tag, octets is 2, length becomes 256 and pos ends at 4.
      if (octets == 0 || octets > 4 || available < 2 + octets)
         return false;
      length = 0;
      for (size_t i = 0; i < octets; i++)
         length = (length << 8) | start[2 + i];
      pos += octets;
   }
   // Comparing with the remainder avoids computing pos + length, which could wrap where size_t has
   // 32 bits. The subtraction cannot go below zero, since the checks above ensure available is at
   // least pos.
   if (length > available - pos)
      return false;
   element->tag = start[0];
   // Points into the reader's own data without copying, so the element is usable only while that
   // memory stays valid and unchanged.
   element->content = start + pos;
   element->length = length;
   element->start = start;
   element->encodedLength = pos + length;
   m_offset += pos + length;
   return true;
}

// On a tag mismatch the element has already been consumed and *element filled in; only a failure
// of the inner call leaves the position where it was.
bool SNMP_BerReader::next(uint32_t tag, SNMP_BerElement *element)
{
   return next(element) && element->tag == tag;
}

bool BerDecodeInt32(const BYTE *content, size_t length, int32_t *value)
{
   if (length == 0 || length > 4)
      return false;
   // Starting from all ones for a negative number extends the sign. FF 7F goes from FFFFFFFF to
   // FFFFFFFF to FFFFFF7F, which is -129. With four octets the starting value is shifted out
   // completely.
   uint32_t v = (content[0] & 0x80) ? 0xFFFFFFFFu : 0;
   for (size_t i = 0; i < length; i++)
      v = (v << 8) | content[i];
   *value = static_cast<int32_t>(v);
   return true;
}

// Unsigned types may carry one leading zero octet to keep the sign bit clear.
static bool DecodeUnsigned(const BYTE *content, size_t length, size_t maxOctets, uint64_t *value)
{
   if (length == 0)
      return false;
   // Only an encoding one octet over the limit needs the zero removed; in shorter ones it adds
   // nothing to the sum. With maxOctets 4, 00 FF FF FF FF gives 4294967295, while five octets
   // starting with 01 are refused below.
   if (length == maxOctets + 1 && content[0] == 0)
   {
      content++;
      length--;
   }
   if (length > maxOctets)
      return false;
   uint64_t v = 0;
   for (size_t i = 0; i < length; i++)
      v = (v << 8) | content[i];
   *value = v;
   return true;
}

bool BerDecodeUInt32(const BYTE *content, size_t length, uint32_t *value)
{
   uint64_t v;
   if (!DecodeUnsigned(content, length, 4, &v))
      return false;
   *value = static_cast<uint32_t>(v);
   return true;
}

bool BerDecodeUInt64(const BYTE *content, size_t length, uint64_t *value)
{
   return DecodeUnsigned(content, length, 8, value);
}

// Empty content succeeds with a count of zero. On failure *count stays zero, although buffer may
// already hold some decoded values.
bool BerDecodeObjectId(const BYTE *content, size_t length, uint32_t *buffer, size_t capacity, size_t *count)
{
   *count = 0;
   if (length == 0)
      return true;
   size_t n = 0;
   size_t pos = 0;
   bool first = true;
   while (pos < length)
   {
      uint64_t v = 0;
      BYTE octet;
      do
      {
         // Tested before each octet, so content whose last octet still has the continuation bit
         // set is refused instead of read past.
         if (pos == length)
            return false;
         octet = content[pos++];
         v = (v << 7) | (octet & 0x7F);
         // Checking after every octet keeps v far below 64 bits, so the shift cannot overflow. The
         // first value may be 80 larger because it holds 40 * 2 + Y, and Y alone may fill 32 bits.
         if (v > 0xFFFFFFFFu + (first ? 80ull : 0ull))
            return false;
      } while (octet & 0x80);
      if (first)
      {
         // The first octets carry two sub-identifiers: 40 * X + Y, X at most 2.
         if (capacity < 2)
            return false;
         // 2B is 43, giving 1 and 3. 88 37 is 1079, giving 2 and 999: from 80 upwards everything
         // belongs to X = 2, whose Y is not limited to 39.
         uint32_t x = (v < 40) ? 0 : (v < 80) ? 1 : 2;
         buffer[n++] = x;
         buffer[n++] = static_cast<uint32_t>(v - 40 * x);
         first = false;
      }
      else
      {
         if (n == capacity)
            return false;
         buffer[n++] = static_cast<uint32_t>(v);
      }
   }
   *count = n;
   return true;
}

SNMP_BerWriter::~SNMP_BerWriter()
{
   MemFree(m_buffer);
}

// Makes room by doubling from 512, so 1300 octets in an empty writer allocate 2048. The buffer may
// move, so positions held across a write must be offsets, not pointers.
void SNMP_BerWriter::ensure(size_t additional)
{
   if (m_size + additional <= m_capacity)
      return;
   size_t capacity = (m_capacity == 0) ? 512 : m_capacity;
   while (capacity < m_size + additional)
      capacity *= 2;
   m_buffer = MemReallocArray(m_buffer, capacity);
   m_capacity = capacity;
}

// Counts the whole length field including its first octet: 127 takes one, 200 takes two, 256 takes
// three.
static size_t LengthOctets(size_t length)
{
   if (length < 0x80)
      return 1;
   if (length <= 0xFF)
      return 2;
   if (length <= 0xFFFF)
      return 3;
   if (length <= 0xFFFFFF)
      return 4;
   return 5;
}

static void PutLength(BYTE *out, size_t length, size_t octets)
{
   if (octets == 1)
   {
      out[0] = static_cast<BYTE>(length);
      return;
   }
   // The first octet holds the count of those that follow, then the length goes out high octet
   // first. Length 300 with octets 3 becomes 82 01 2C.
   out[0] = static_cast<BYTE>(0x80 | (octets - 1));
   for (size_t i = 1; i < octets; i++)
      out[i] = static_cast<BYTE>(length >> (8 * (octets - 1 - i)));
}

void SNMP_BerWriter::writeHeader(uint32_t tag, size_t length)
{
   size_t octets = LengthOctets(length);
   // Room for the content is reserved together with the header, which lets writeOctets copy
   // straight after it.
   ensure(1 + octets + length);
   m_buffer[m_size++] = static_cast<BYTE>(tag);
   PutLength(m_buffer + m_size, length, octets);
   m_size += octets;
}

// Returns the offset of the tag for endConstructed. Nested elements must be closed innermost
// first, because closing takes everything up to m_size as content and may shift it, which would
// make marks inside it stale.
size_t SNMP_BerWriter::beginConstructed(uint32_t tag)
{
   // One length octet is reserved; endConstructed shifts the content when
   // the final length needs more, which is rare for SNMP-sized messages.
   ensure(2);
   size_t mark = m_size;
   m_buffer[m_size++] = static_cast<BYTE>(tag);
   m_buffer[m_size++] = 0;
   return mark;
}

void SNMP_BerWriter::endConstructed(size_t mark)
{
   size_t contentStart = mark + 2;
   size_t length = m_size - contentStart;
   size_t octets = LengthOctets(length);
   if (octets > 1)
   {
      // Must come before the pointers are formed, as it may move the buffer. With mark 0 and 200
      // content octets, the content moves from offset 2 to 3 and 81 C8 lands at offset 1.
      ensure(octets - 1);
      memmove(m_buffer + contentStart + octets - 1, m_buffer + contentStart, length);
      m_size += octets - 1;
   }
   PutLength(m_buffer + mark + 1, length, octets);
}

void SNMP_BerWriter::writeInt32(uint32_t tag, int32_t value)
{
   BYTE octets[4];
   for (int i = 0; i < 4; i++)
      octets[i] = static_cast<BYTE>(static_cast<uint32_t>(value) >> (24 - 8 * i));
   // Minimal two's complement: drop leading octets that only repeat the sign.
   size_t skip = 0;
   // An octet goes only if the next one carries the same sign bit. 128 keeps 00 80, -129 keeps FF
   // 7F, and the limit of 3 leaves one octet for zero.
   while (skip < 3 && ((octets[skip] == 0 && !(octets[skip + 1] & 0x80)) || (octets[skip] == 0xFF && (octets[skip + 1] & 0x80))))
      skip++;
   writeOctets(tag, octets + skip, 4 - skip);
}

void SNMP_BerWriter::writeUInt64(uint32_t tag, uint64_t value)
{
   // The extra zero octet in front keeps values with the top bit set from reading as negative.
   // After trimming, 200 is written as 00 C8 and 5 as 05.
   BYTE octets[9];
   octets[0] = 0;
   for (int i = 0; i < 8; i++)
      octets[1 + i] = static_cast<BYTE>(value >> (56 - 8 * i));
   size_t skip = 0;
   while (skip < 8 && octets[skip] == 0 && !(octets[skip + 1] & 0x80))
      skip++;
   writeOctets(tag, octets + skip, 9 - skip);
}

void SNMP_BerWriter::writeUInt32(uint32_t tag, uint32_t value)
{
   writeUInt64(tag, value);
}

// The data must not point into this writer's buffer, which can move while the header is written.
// With length 0, data is not touched and may be null.
void SNMP_BerWriter::writeOctets(uint32_t tag, const void *data, size_t length)
{
   writeHeader(tag, length);
   if (length > 0)
      memcpy(m_buffer + m_size, data, length);
   m_size += length;
}

void SNMP_BerWriter::writeNull(uint32_t tag)
{
   writeHeader(tag, 0);
}

// Seven-bit groups are collected lowest first and then written in reverse, with the high bit set
// on all but the last. 1079 yields 37 and 08, written as 88 37. Zero still produces one octet.
static size_t PutSubIdentifier(BYTE *out, uint64_t value)
{
   BYTE reversed[10];
   size_t n = 0;
   do
   {
      reversed[n++] = static_cast<BYTE>(value & 0x7F);
      value >>= 7;
   } while (value != 0);
   for (size_t i = 0; i < n; i++)
      out[i] = reversed[n - 1 - i] | ((i + 1 < n) ? 0x80 : 0);
   return n;
}

void SNMP_BerWriter::writeObjectId(uint32_t tag, const uint32_t *value, size_t length)
{
   // Five octets hold any 32-bit sub-identifier; the first pair may need six.
   BYTE content[6 + 5 * 128];
   size_t n = 0;
   // The first two values share one sub-identifier, so 129 values make 128 encoded ones, which fit
   // in content. Values past that are left out. Length 0 writes an empty element, which
   // BerDecodeObjectId reads back as a count of zero.
   if (length > 129)
      length = 129;
   if (length == 1)
   {
      n = PutSubIdentifier(content, static_cast<uint64_t>(value[0]) * 40);
   }
   else if (length >= 2)
   {
      n = PutSubIdentifier(content, static_cast<uint64_t>(value[0]) * 40 + value[1]);
      for (size_t i = 2; i < length; i++)
         n += PutSubIdentifier(content + n, value[i]);
   }
   writeOctets(tag, content, n);
}

void SNMP_BerWriter::writeRaw(const void *data, size_t length)
{
   ensure(length);
   memcpy(m_buffer + m_size, data, length);
   m_size += length;
}

// Ownership of the buffer passes to the caller, and the result is null if nothing was ever
// allocated. The writer is left empty, so its destructor does not free the detached block and
// later writes allocate a new one.
BYTE *SNMP_BerWriter::detach(size_t *size)
{
   BYTE *buffer = m_buffer;
   *size = m_size;
   m_buffer = nullptr;
   m_size = 0;
   m_capacity = 0;
   return buffer;
}
