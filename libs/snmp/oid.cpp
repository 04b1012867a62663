// Object identifiers: inline storage for short ones, comparison and prefixes, and the dotted
// text form, parsed with or without the leading dot and written without cutting a sub-identifier.
#include "ovsnmp-oid.h"
#include <stdio.h>

// Keeps an identifier in the object's own array until it outgrows that, then in a heap block that
// the object owns. m_value points to whichever is in use, and comparing it with m_inline decides
// whether there is a block to free. Copies and construction from values go through setValue, which
// makes room with reserve. Text goes through the ParseOID and ConvertOIDToText templates, which
// serve both the wide and the narrow functions. Parsing reports failure as length 0, so bad text
// gives an empty identifier.
SNMP_ObjectId::SNMP_ObjectId(const uint32_t *value, size_t length)
{
   setValue(value, length);
}

SNMP_ObjectId::SNMP_ObjectId(std::initializer_list<uint32_t> value)
{
   setValue(value.begin(), value.size());
}

SNMP_ObjectId::SNMP_ObjectId(const SNMP_ObjectId &src)
{
   setValue(src.m_value, src.m_length);
}

SNMP_ObjectId::SNMP_ObjectId(SNMP_ObjectId &&src) noexcept
{
   *this = std::move(src);
}

SNMP_ObjectId::~SNMP_ObjectId()
{
   if (m_value != m_inline)
      MemFree(m_value);
}

SNMP_ObjectId &SNMP_ObjectId::operator=(const SNMP_ObjectId &src)
{
   if (this != &src)
      setValue(src.m_value, src.m_length);
   return *this;
}

SNMP_ObjectId &SNMP_ObjectId::operator=(SNMP_ObjectId &&src) noexcept
{
   if (this == &src)
      return *this;
   // Inline elements lie inside the source object and cannot be handed over, so they are copied; a
   // heap block just changes owner.
   if (src.m_value == src.m_inline)
   {
      setValue(src.m_value, src.m_length);
   }
   else
   {
      if (m_value != m_inline)
         MemFree(m_value);
      m_value = src.m_value;
      m_capacity = src.m_capacity;
      m_length = src.m_length;
      // The source returns to its inline array, otherwise both objects would free the same block.
      src.m_value = src.m_inline;
      src.m_capacity = INLINE_CAPACITY;
   }
   src.m_length = 0;
   return *this;
}

// Grows to exactly the capacity asked for and never shrinks. The current elements are copied
// before the old block is freed.
void SNMP_ObjectId::reserve(size_t capacity)
{
   if (capacity <= m_capacity)
      return;
   uint32_t *value = MemAllocArray<uint32_t>(capacity);
   memcpy(value, m_value, m_length * sizeof(uint32_t));
   if (m_value != m_inline)
      MemFree(m_value);
   m_value = value;
   m_capacity = capacity;
}

void SNMP_ObjectId::setValue(const uint32_t *value, size_t length)
{
   // Longer input is cut without notice, whereas extend refuses it.
   if (length > SNMP_MAX_OID_LENGTH)
      length = SNMP_MAX_OID_LENGTH;
   // With the length at zero, reserve copies none of the old elements, which are about to be
   // overwritten.
   m_length = 0;
   reserve(length);
   if (length > 0)
      memmove(m_value, value, length * sizeof(uint32_t));
   m_length = length;
}

SNMP_ObjectId SNMP_ObjectId::parse(const wchar_t *text)
{
   uint32_t buffer[SNMP_MAX_OID_LENGTH];
   size_t length = SnmpParseOIDW(text, buffer, SNMP_MAX_OID_LENGTH);
   return SNMP_ObjectId(buffer, length);
}

SNMP_ObjectId SNMP_ObjectId::parseA(const char *text)
{
   uint32_t buffer[SNMP_MAX_OID_LENGTH];
   size_t length = SnmpParseOIDA(text, buffer, SNMP_MAX_OID_LENGTH);
   return SNMP_ObjectId(buffer, length);
}

int SNMP_ObjectId::compare(const uint32_t *other, size_t otherLength) const
{
   size_t common = (m_length < otherLength) ? m_length : otherLength;
   for (size_t i = 0; i < common; i++)
   {
      if (m_value[i] != other[i])
         return (m_value[i] < other[i]) ? SNMP_OID_PRECEDING : SNMP_OID_FOLLOWING;
   }
   if (m_length == otherLength)
      return SNMP_OID_EQUAL;
   return (m_length < otherLength) ? SNMP_OID_SHORTER : SNMP_OID_LONGER;
}

int SNMP_ObjectId::compare(const wchar_t *text) const
{
   uint32_t buffer[SNMP_MAX_OID_LENGTH];
   size_t length = SnmpParseOIDW(text, buffer, SNMP_MAX_OID_LENGTH);
   // Text that cannot be parsed also gives SNMP_OID_PRECEDING, so that result alone does not prove
   // an order.
   return (length > 0) ? compare(buffer, length) : SNMP_OID_PRECEDING;
}

bool SNMP_ObjectId::startsWith(const SNMP_ObjectId &prefix) const
{
   int result = compare(prefix);
   return result == SNMP_OID_EQUAL || result == SNMP_OID_LONGER;
}

bool SNMP_ObjectId::operator<(const SNMP_ObjectId &other) const
{
   int result = compare(other);
   // A prefix sorts before its extensions, so 1.3.6 comes before 1.3.6.1.
   return result == SNMP_OID_PRECEDING || result == SNMP_OID_SHORTER;
}

bool SNMP_ObjectId::extend(const uint32_t *elements, size_t count)
{
   if (m_length + count > SNMP_MAX_OID_LENGTH)
      return false;
   reserve(m_length + count);
   memcpy(m_value + m_length, elements, count * sizeof(uint32_t));
   m_length += count;
   return true;
}

// The argument is the number of elements to drop from the end, not the new length: five elements
// and a count of 2 leave three. A count of the whole length or more leaves an empty identifier.
void SNMP_ObjectId::truncate(size_t count)
{
   m_length = (count < m_length) ? m_length - count : 0;
}

void SNMP_ObjectId::changeElement(size_t index, uint32_t value)
{
   if (index < m_length)
      m_value[index] = value;
}

String SNMP_ObjectId::toString() const
{
   // Eleven characters hold a dot and any 32-bit sub-identifier.
   wchar_t local[SNMP_MAX_OID_LENGTH * 11 + 1];
   return String(SnmpConvertOIDToTextW(m_length, m_value, local, countof(local)));
}

wchar_t *SNMP_ObjectId::toString(wchar_t *buffer, size_t bufferSize) const
{
   return SnmpConvertOIDToTextW(m_length, m_value, buffer, bufferSize);
}

char *SNMP_ObjectId::toStringA(char *buffer, size_t bufferSize) const
{
   return SnmpConvertOIDToTextA(m_length, m_value, buffer, bufferSize);
}

// Puts a dot before every element, the first included. The >= in the size check keeps room for the
// terminator: 1.3.61 in a buffer of 6 gives .1.3, because .61 would end at position 7.
template <typename C> static C *ConvertOIDToText(size_t length, const uint32_t *value, C *buffer, size_t bufferSize)
{
   if (buffer == nullptr || bufferSize == 0)
      return buffer;
   size_t pos = 0;
   for (size_t i = 0; i < length; i++)
   {
      char element[16];
      int n = snprintf(element, sizeof(element), ".%u", value[i]);
      // Whole sub-identifiers only: a cut one would read as a different OID.
      if (pos + static_cast<size_t>(n) >= bufferSize)
         break;
      for (int k = 0; k < n; k++)
         buffer[pos++] = static_cast<C>(element[k]);
   }
   buffer[pos] = 0;
   return buffer;
}

wchar_t *SnmpConvertOIDToTextW(size_t length, const uint32_t *value, wchar_t *buffer, size_t bufferSize)
{
   return ConvertOIDToText(length, value, buffer, bufferSize);
}

char *SnmpConvertOIDToTextA(size_t length, const uint32_t *value, char *buffer, size_t bufferSize)
{
   return ConvertOIDToText(length, value, buffer, bufferSize);
}

template <typename C> static size_t ParseOID(const C *text, uint32_t *buffer, size_t bufferSize)
{
   if (text == nullptr)
      return 0;
   while (*text == ' ' || *text == '\t')
      text++;
   if (*text == '.')
      text++;
   size_t count = 0;
   while (true)
   {
      // A digit is required at the start and after each dot, so empty text, a trailing dot and two
      // dots in a row all fail.
      if (*text < '0' || *text > '9')
         return 0;
      uint64_t element = 0;
      while (*text >= '0' && *text <= '9')
      {
         element = element * 10 + static_cast<uint64_t>(*text - '0');
         // Tested after every digit, so the 64-bit sum cannot wrap: 4294967295 passes and
         // 4294967296 fails.
         if (element > 0xFFFFFFFFu)
            return 0;
         text++;
      }
      // Too many elements fail the whole parse, as a shortened result would name a different
      // object.
      if (count == bufferSize)
         return 0;
      buffer[count++] = static_cast<uint32_t>(element);
      // Blanks may stand before a dot or at the end but not after a dot: "1 .3" parses and "1. 3"
      // does not.
      while (*text == ' ' || *text == '\t')
         text++;
      if (*text == 0)
         return count;
      if (*text != '.')
         return 0;
      text++;
   }
}

size_t SnmpParseOIDW(const wchar_t *text, uint32_t *buffer, size_t bufferSize)
{
   return ParseOID(text, buffer, bufferSize);
}

size_t SnmpParseOIDA(const char *text, uint32_t *buffer, size_t bufferSize)
{
   return ParseOID(text, buffer, bufferSize);
}

bool SnmpIsCorrectOID(const wchar_t *text)
{
   uint32_t buffer[SNMP_MAX_OID_LENGTH];
   return SnmpParseOIDW(text, buffer, SNMP_MAX_OID_LENGTH) > 0;
}
