// Variable bindings: the raw BER value read as numbers, OIDs, addresses, floats in an Opaque and
// text in the device's code page, printable or hex, and set from values of each type.
#include "ovsnmp-variable.h"
#include "ovsnmp-ber.h"
#include <ovbytestream.h>
#include <ovunicode.h>
#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cwchar>
#include <stdio.h>
#include <string>
#include <wctype.h>

// Holds one variable binding as a name, a type tag and the value's BER content without tag and
// length. Up to INLINE_CAPACITY octets sit in m_inline and longer values in a heap block, with
// m_value pointing at whichever is in use. Setters encode and then store through setRawValue,
// while getters decode the content anew on each call, as m_type directs. Numeric getters answer 0
// for content they cannot read, so a caller cannot tell that from a real zero. decode fills the
// object from a received varbind and encode writes it back out.
SNMP_Variable::SNMP_Variable() = default;

SNMP_Variable::SNMP_Variable(const wchar_t *name, uint32_t type) : m_name(SNMP_ObjectId::parse(name)), m_type(type)
{
}

SNMP_Variable::SNMP_Variable(const char *name, uint32_t type) : m_name(SNMP_ObjectId::parseA(name)), m_type(type)
{
}

SNMP_Variable::SNMP_Variable(const uint32_t *name, size_t nameLength, uint32_t type) : m_name(name, nameLength), m_type(type)
{
}

SNMP_Variable::SNMP_Variable(const SNMP_ObjectId &name, uint32_t type) : m_name(name), m_type(type)
{
}

SNMP_Variable::SNMP_Variable(const SNMP_Variable &src) : m_name(src.m_name), m_type(src.m_type)
{
   // The source's m_value is not copied as a pointer, since it may point into the source's own
   // m_inline.
   setRawValue(src.m_value, src.m_valueLength);
}

SNMP_Variable::SNMP_Variable(SNMP_Variable &&src) noexcept : m_name(std::move(src.m_name)), m_type(src.m_type)
{
   takeValue(src);
}

SNMP_Variable &SNMP_Variable::operator=(SNMP_Variable &&src) noexcept
{
   if (this != &src)
   {
      releaseValue();
      m_name = std::move(src.m_name);
      // The type has to be read before takeValue, which resets the source to ASN_NULL.
      m_type = src.m_type;
      takeValue(src);
   }
   return *this;
}

SNMP_Variable &SNMP_Variable::operator=(const SNMP_Variable &src)
{
   if (this != &src)
   {
      m_name = src.m_name;
      m_type = src.m_type;
      // No release is needed first: setRawValue frees the old heap block itself, once the new
      // content is in place.
      setRawValue(src.m_value, src.m_valueLength);
   }
   return *this;
}

SNMP_Variable::~SNMP_Variable()
{
   releaseValue();
}

void SNMP_Variable::releaseValue()
{
   // Only a heap block may be freed. Pointing back at m_inline leaves an empty value that can be
   // released again or filled.
   if (m_value != m_inline)
      MemFree(m_value);
   m_value = m_inline;
   m_valueLength = 0;
}

// A value on the heap changes hands; an inline one is copied. Expects this
// variable's own value released.
void SNMP_Variable::takeValue(SNMP_Variable &src) noexcept
{
   // m_value is not set in this branch, so it must already point at this object's m_inline, as
   // releaseValue leaves it.
   if (src.m_value == src.m_inline)
      memcpy(m_inline, src.m_inline, src.m_valueLength);
   else
      m_value = src.m_value;
   m_valueLength = src.m_valueLength;
   // The source must let go of the block, or both destructors would free it.
   src.m_value = src.m_inline;
   src.m_valueLength = 0;
   src.m_type = ASN_NULL;
}

void SNMP_Variable::setRawValue(const BYTE *data, size_t size)
{
   // Storing the value onto itself changes nothing.
   if (data == m_value && size == m_valueLength)
      return;
   // The old block is freed only after the copy, because data may lie inside the current value.
   // For the same reason the copy is a memmove: source and target can overlap within m_inline.
   BYTE *target = (size <= INLINE_CAPACITY) ? m_inline : static_cast<BYTE *>(MemAlloc(size));
   // Types without content pass a null pointer with size 0, which must not reach memmove.
   if (size > 0)
      memmove(target, data, size);
   if (m_value != m_inline && m_value != target)
      MemFree(m_value);
   m_value = target;
   m_valueLength = size;
}

bool SNMP_Variable::isInteger() const
{
   switch (m_type)
   {
      case ASN_INTEGER:
      case ASN_COUNTER32:
      case ASN_GAUGE32:
      case ASN_TIMETICKS:
      case ASN_UINTEGER32:
      case ASN_COUNTER64:
         return true;
      default:
         return false;
   }
}

int64_t SNMP_Variable::getValueAsInt64() const
{
   switch (m_type)
   {
      case ASN_INTEGER:
      {
         int32_t v;
         return BerDecodeInt32(m_value, m_valueLength, &v) ? v : 0;
      }
      case ASN_COUNTER32:
      case ASN_GAUGE32:
      case ASN_TIMETICKS:
      case ASN_UINTEGER32:
      case ASN_COUNTER64:
      {
         uint64_t v;
         // A Counter64 above INT64_MAX turns negative here; getValueAsUInt64 casts it back to the
         // same 64 bits, so nothing is lost on that path.
         return BerDecodeUInt64(m_value, m_valueLength, &v) ? static_cast<int64_t>(v) : 0;
      }
      case ASN_IP_ADDR:
         // getValueAsUInt handles addresses itself and does not call back here for them, so the
         // two methods do not loop.
         return getValueAsUInt();
      default:
         return 0;
   }
}

uint64_t SNMP_Variable::getValueAsUInt64() const
{
   return static_cast<uint64_t>(getValueAsInt64());
}

int32_t SNMP_Variable::getValueAsInt() const
{
   // Keeps the low 32 bits: a Gauge32 of 4294967295 comes out as -1.
   return static_cast<int32_t>(getValueAsInt64());
}

uint32_t SNMP_Variable::getValueAsUInt() const
{
   if (m_type == ASN_IP_ADDR)
   {
      if (m_valueLength != 4)
         return 0;
      // Octets 1, 2, 3, 4 give 0x01020304. The first is cast before the shift, since a BYTE is
      // promoted to a signed int and 0x80 or more would reach its sign bit.
      return (static_cast<uint32_t>(m_value[0]) << 24) | (m_value[1] << 16) | (m_value[2] << 8) | m_value[3];
   }
   return static_cast<uint32_t>(getValueAsInt64());
}

// Agents put floating-point values into an Opaque as a BER element of their
// own: tag 0x9F78 (float) or 0x9F79 (double), the length, then the IEEE 754
// value in network order. Returns the size of that value (4 or 8) with the
// value in *value, 0 for any other content.
static size_t DecodeOpaqueFloat(const BYTE *data, size_t length, double *value)
{
   // The length octet must cover exactly the rest of the content. For example 9F 78 04 41 20 00 00
   // has length 7 and 04 equals 7 - 3; its bits 0x41200000 are the float 10.
   if (length < 3 || data[0] != 0x9F || data[2] != length - 3)
      return 0;
   uint64_t bits = 0;
   for (size_t i = 3; i < length; i++)
      bits = (bits << 8) | data[i];
   if (data[1] == 0x78 && length == 7)
   {
      uint32_t bits32 = static_cast<uint32_t>(bits);
      float f;
      memcpy(&f, &bits32, sizeof(f));
      *value = f;
      return sizeof(float);
   }
   if (data[1] == 0x79 && length == 11)
   {
      memcpy(value, &bits, sizeof(*value));
      return sizeof(double);
   }
   return 0;
}

// The shortest text that reads back as the same float or double.
static bool FormatOpaqueFloat(const BYTE *data, size_t length, wchar_t *buffer, size_t bufferSize)
{
   double value;
   size_t size = DecodeOpaqueFloat(data, length, &value);
   if (size == 0)
      return false;
   char text[64];
   // A float is formatted as a float, because as a double 0.1 would print as 0.10000000149011612.
   std::to_chars_result result = (size == sizeof(float)) ? std::to_chars(text, text + sizeof(text), static_cast<float>(value))
                                                         : std::to_chars(text, text + sizeof(text), value);
   // The caller must pass a bufferSize of at least 1, or the subtraction wraps. Text that does not
   // fit is cut.
   size_t n = std::min(static_cast<size_t>(result.ptr - text), bufferSize - 1);
   for (size_t i = 0; i < n; i++)
      buffer[i] = static_cast<wchar_t>(text[i]);
   buffer[n] = 0;
   return true;
}

double SNMP_Variable::getValueAsDouble() const
{
   double value;
   if (m_type == ASN_OPAQUE && DecodeOpaqueFloat(m_value, m_valueLength, &value) > 0)
      return value;
   // An INTEGER needs the signed path: through getValueAsUInt64 a value of -5 would become a huge
   // positive number.
   if (m_type == ASN_INTEGER)
      return static_cast<double>(getValueAsInt64());
   return static_cast<double>(getValueAsUInt64());
}

SNMP_ObjectId SNMP_Variable::getValueAsObjectId() const
{
   // A value of another type and content that does not decode both give a default-constructed id.
   if (m_type != ASN_OBJECT_ID)
      return SNMP_ObjectId();
   uint32_t buffer[SNMP_MAX_OID_LENGTH];
   size_t count;
   if (!BerDecodeObjectId(m_value, m_valueLength, buffer, SNMP_MAX_OID_LENGTH, &count))
      return SNMP_ObjectId();
   return SNMP_ObjectId(buffer, count);
}

size_t SNMP_Variable::getRawValue(BYTE *buffer, size_t bufferSize) const
{
   // A short buffer gets the first octets only, and the return value is the number copied, not the
   // full length.
   size_t n = (m_valueLength < bufferSize) ? m_valueLength : bufferSize;
   memcpy(buffer, m_value, n);
   return n;
}

// The buffer must hold 16 characters, enough for four three-digit numbers, three dots and the
// terminator. The type is not checked, only that there are four octets.
wchar_t *SNMP_Variable::getValueAsIPAddr(wchar_t *buffer) const
{
   if (m_valueLength < 4)
   {
      buffer[0] = 0;
      return buffer;
   }
   swprintf(buffer, 16, L"%u.%u.%u.%u", m_value[0], m_value[1], m_value[2], m_value[3]);
   return buffer;
}

wchar_t *SNMP_Variable::getValueAsMACAddr(wchar_t *buffer) const
{
   // At most 8 octets are shown, so the buffer needs up to 24 characters: 16 digits, 7 colons and
   // the terminator. Six octets need 18.
   size_t count = (m_valueLength < 8) ? m_valueLength : 8;
   size_t pos = 0;
   for (size_t i = 0; i < count; i++)
   {
      if (i > 0)
         buffer[pos++] = L':';
      swprintf(buffer + pos, 3, L"%02X", m_value[i]);
      pos += 2;
   }
   buffer[pos] = 0;
   return buffer;
}

// Octet strings are decoded from the device's code page, UTF-8 when it has
// none; invalid sequences become U+FFFD rather than being dropped.
static void DecodeText(const BYTE *data, size_t length, wchar_t *buffer, size_t bufferSize, const char *codepage)
{
   if ((codepage == nullptr) || (*codepage == 0))
   {
      // The conversion keeps the terminator's unit itself.
      utf8_to_wchar(reinterpret_cast<const char *>(data), length, buffer, bufferSize);
      return;
   }
   std::wstring text = DecodeCodepageText(reinterpret_cast<const char *>(data), length, codepage);
   size_t n = std::min(text.size(), bufferSize - 1);
   wmemcpy(buffer, text.data(), n);
   buffer[n] = 0;
}

wchar_t *SNMP_Variable::getValueAsString(wchar_t *buffer, size_t bufferSize, const char *codepage) const
{
   if (buffer == nullptr || bufferSize == 0)
      return buffer;
   // Types without a text form, and an address in a buffer below 16 characters, leave this empty
   // string as the result.
   buffer[0] = 0;
   switch (m_type)
   {
      case ASN_INTEGER:
         swprintf(buffer, bufferSize, L"%d", getValueAsInt());
         break;
      case ASN_COUNTER32:
      case ASN_GAUGE32:
      case ASN_TIMETICKS:
      case ASN_UINTEGER32:
      case ASN_COUNTER64:
         swprintf(buffer, bufferSize, L"%llu", static_cast<unsigned long long>(getValueAsUInt64()));
         break;
      case ASN_IP_ADDR:
         if (bufferSize >= 16)
            getValueAsIPAddr(buffer);
         break;
      case ASN_OBJECT_ID:
         getValueAsObjectId().toString(buffer, bufferSize);
         break;
      case ASN_OPAQUE:
         // An Opaque that holds no wrapped float or double is shown as text.
         if (!FormatOpaqueFloat(m_value, m_valueLength, buffer, bufferSize))
            DecodeText(m_value, m_valueLength, buffer, bufferSize, codepage);
         break;
      case ASN_OCTET_STRING:
      case ASN_NSAP_ADDR:
         DecodeText(m_value, m_valueLength, buffer, bufferSize, codepage);
         break;
      default:
         break;
   }
   return buffer;
}

String SNMP_Variable::getValueAsString(const char *codepage) const
{
   // A number's text is longer than its content, so short values get a fixed 128 characters; a
   // Counter64 has up to 9 octets but 20 digits.
   size_t size = (m_valueLength < 64) ? 128 : m_valueLength * 2 + 1;
   wchar_t *buffer = MemAllocArray<wchar_t>(size);
   String result(getValueAsString(buffer, size, codepage));
   MemFree(buffer);
   return result;
}

// Length of the UTF-8 sequence at data, 0 when it is not well formed.
static size_t Utf8SequenceLength(const BYTE *data, size_t available)
{
   BYTE lead = data[0];
   // 0xC0 and 0xC1 are refused as leads because they could only begin overlong forms. C3 A9 gives
   // 2: the lead selects the length, and A9 passes the continuation test below.
   size_t length = (lead >= 0xF0 && lead <= 0xF4) ? 4 : (lead >= 0xE0) ? 3 : (lead >= 0xC2 && lead < 0xE0) ? 2 : 0;
   if (length == 0 || length > available)
      return 0;
   for (size_t i = 1; i < length; i++)
   {
      if ((data[i] & 0xC0) != 0x80)
         return 0;
   }
   return length;
}

// Text is printable when it is well-formed UTF-8 of printable characters or
// common white space, ignoring one trailing NUL that many agents send.
static bool IsPrintable(const BYTE *data, size_t length)
{
   // Only one NUL at the very end is forgiven; any other fails the control character test. An
   // empty value counts as printable.
   if (length > 0 && data[length - 1] == 0)
      length--;
   for (size_t i = 0; i < length;)
   {
      BYTE c = data[i];
      if (c >= 0x80)
      {
         size_t n = Utf8SequenceLength(data + i, length - i);
         if (n == 0)
            return false;
         i += n;
         continue;
      }
      if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
         return false;
      i++;
   }
   return true;
}

wchar_t *SNMP_Variable::getValueAsPrintableString(wchar_t *buffer, size_t bufferSize, bool *convertedToHex, bool convertToHex,
                                                  const char *codepage) const
{
   if (convertedToHex != nullptr)
      *convertedToHex = false;
   if (buffer == nullptr || bufferSize == 0)
      return buffer;
   // Only octet strings are turned into hex. Other types, and octet strings when convertToHex is
   // false, keep their ordinary text.
   if (m_type != ASN_OCTET_STRING || !convertToHex || IsPrintable(m_value, m_valueLength))
      return getValueAsString(buffer, bufferSize, codepage);

   size_t pos = 0;
   // Each further octet needs a space, two digits and room for the terminator, so the output ends
   // on a whole octet. With a bufferSize of 8, the octets 00 01 FF give "00 01": at pos 5 the test
   // 5 + 3 < 8 fails.
   for (size_t i = 0; i < m_valueLength && pos + 3 < bufferSize; i++)
   {
      if (i > 0)
         buffer[pos++] = L' ';
      swprintf(buffer + pos, 3, L"%02X", m_value[i]);
      pos += 2;
   }
   buffer[pos] = 0;
   if (convertedToHex != nullptr)
      *convertedToHex = true;
   return buffer;
}

String SNMP_Variable::getValueAsPrintableString(bool *convertedToHex, bool convertToHex, const char *codepage) const
{
   // Hex takes three characters per octet, counting the terminator as the last one; the rest is
   // room for numbers, whose text outgrows their content.
   size_t size = m_valueLength * 3 + 128;
   wchar_t *buffer = MemAllocArray<wchar_t>(size);
   String result(getValueAsPrintableString(buffer, size, convertedToHex, convertToHex, codepage));
   MemFree(buffer);
   return result;
}

void SNMP_Variable::setValueFromByteArray(uint32_t type, const BYTE *data, size_t size)
{
   m_type = type;
   setRawValue(data, size);
}

void SNMP_Variable::setValueFromInt32(uint32_t type, int32_t value)
{
   SNMP_BerWriter writer;
   writer.writeInt32(type, value);
   // The writer puts out a complete element. An integer's content is at most 9 octets, so its
   // header is one tag and one length octet, which the 2 skips.
   setValueFromByteArray(type, writer.data() + 2, writer.size() - 2);
}

void SNMP_Variable::setValueFromUInt64(uint32_t type, uint64_t value)
{
   SNMP_BerWriter writer;
   writer.writeUInt64(type, value);
   setValueFromByteArray(type, writer.data() + 2, writer.size() - 2);
}

void SNMP_Variable::setValueFromUInt32(uint32_t type, uint32_t value)
{
   if (type == ASN_IP_ADDR)
   {
      BYTE octets[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
                        static_cast<BYTE>(value)};
      setValueFromByteArray(type, octets, 4);
      return;
   }
   // The bits are kept and read as signed, so 4294967295 is stored as -1.
   if (type == ASN_INTEGER)
      setValueFromInt32(type, static_cast<int32_t>(value));
   else
      setValueFromUInt64(type, value);
}

void SNMP_Variable::setValueFromObjectId(uint32_t type, const SNMP_ObjectId &value)
{
   SNMP_BerWriter writer;
   writer.writeObjectId(type, value.value(), value.length());
   // An object id can exceed 127 octets of content, and its length field then takes more than one
   // octet. The header is therefore parsed rather than skipped by a fixed 2.
   SNMP_BerReader reader(writer.data(), writer.size());
   SNMP_BerElement element;
   reader.next(&element);
   setValueFromByteArray(type, element.content, element.length);
}

template <typename T> static bool ParseNumber(const wchar_t *text, T min, T max, T *value)
{
   if (text == nullptr || *text == 0)
      return false;
   wchar_t *end;
   // wcstoll and wcstoull report overflow only through errno and do not clear it on success.
   errno = 0;
   if (min < 0)
   {
      // Base 0 also accepts hex and octal: 0x1F is 31 and 010 is 8. The check of *end refuses
      // trailing characters.
      long long v = wcstoll(text, &end, 0);
      if (errno != 0 || *end != 0 || v < static_cast<long long>(min) || v > static_cast<long long>(max))
         return false;
      *value = static_cast<T>(v);
   }
   else
   {
      // wcstoull accepts a minus sign and wraps, so -1 would pass as the largest 64-bit value.
      if (wcschr(text, L'-') != nullptr)
         return false;
      unsigned long long v = wcstoull(text, &end, 0);
      if (errno != 0 || *end != 0 || v > static_cast<unsigned long long>(max))
         return false;
      *value = static_cast<T>(v);
   }
   return true;
}

bool SNMP_Variable::setValueFromString(uint32_t type, const wchar_t *value, const char *)
{
   if (value == nullptr)
      return false;
   // Each case parses the whole text before it stores anything, so the variable keeps its old type
   // and value when the result is false.
   switch (type)
   {
      case ASN_INTEGER:
      {
         int32_t v;
         if (!ParseNumber<int32_t>(value, INT32_MIN, INT32_MAX, &v))
            return false;
         setValueFromInt32(type, v);
         return true;
      }
      case ASN_COUNTER32:
      case ASN_GAUGE32:
      case ASN_TIMETICKS:
      case ASN_UINTEGER32:
      {
         uint32_t v;
         if (!ParseNumber<uint32_t>(value, 0, UINT32_MAX, &v))
            return false;
         setValueFromUInt64(type, v);
         return true;
      }
      case ASN_COUNTER64:
      {
         uint64_t v;
         if (!ParseNumber<uint64_t>(value, 0, UINT64_MAX, &v))
            return false;
         setValueFromUInt64(type, v);
         return true;
      }
      case ASN_IP_ADDR:
      {
         char narrow[32];
         // This also catches a failed conversion, which wcstombs reports as the largest size_t.
         if (wcstombs(narrow, value, sizeof(narrow)) >= sizeof(narrow))
            return false;
         struct in_addr addr;
         if (inet_pton(AF_INET, narrow, &addr) != 1)
            return false;
         // inet_pton leaves the address in network order, which is the order of the content
         // octets.
         setValueFromByteArray(type, reinterpret_cast<const BYTE *>(&addr), 4);
         return true;
      }
      case ASN_OBJECT_ID:
      {
         SNMP_ObjectId oid = SNMP_ObjectId::parse(value);
         if (!oid.isValid())
            return false;
         setValueFromObjectId(type, oid);
         return true;
      }
      case ASN_OCTET_STRING:
      case ASN_OPAQUE:
      case ASN_NSAP_ADDR:
      {
         size_t length = wcslen(value);
         // UTF-8 needs at most four octets for a character, plus the terminator.
         size_t size = length * 4 + 1;
         char *utf8 = static_cast<char *>(MemAlloc(size));
         size_t n = wchar_to_utf8(value, length, utf8, size);
         setValueFromByteArray(type, reinterpret_cast<BYTE *>(utf8), n);
         MemFree(utf8);
         return true;
      }
      case ASN_NULL:
      case ASN_NO_SUCH_OBJECT:
      case ASN_NO_SUCH_INSTANCE:
      case ASN_END_OF_MIBVIEW:
         setValueFromByteArray(type, nullptr, 0);
         return true;
      default:
         return false;
   }
}

bool SNMP_Variable::decode(const SNMP_BerElement &varbind)
{
   if (varbind.tag != ASN_SEQUENCE)
      return false;
   SNMP_BerReader reader(varbind);
   SNMP_BerElement name, value;
   // A varbind is exactly a name and a value, so anything after them makes it invalid.
   if (!reader.next(ASN_OBJECT_ID, &name) || !reader.next(&value) || !reader.atEnd())
      return false;
   uint32_t buffer[SNMP_MAX_OID_LENGTH];
   size_t count;
   if (!BerDecodeObjectId(name.content, name.length, buffer, SNMP_MAX_OID_LENGTH, &count))
      return false;
   // Constructed values never appear in a varbind.
   if (value.tag & 0x20)
      return false;
   // Members change only from here on, after all checks, so a malformed varbind leaves the
   // variable as it was.
   m_name.setValue(buffer, count);
   m_type = value.tag;
   setRawValue(value.content, value.length);
   return true;
}

void SNMP_Variable::encode(SNMP_BerWriter &writer) const
{
   size_t mark = writer.beginConstructed(ASN_SEQUENCE);
   writer.writeObjectId(ASN_OBJECT_ID, m_name.value(), m_name.length());
   // m_value already holds BER content, so one call serves all types, with m_type as the tag.
   writer.writeOctets(m_type, m_value, m_valueLength);
   writer.endConstructed(mark);
}
