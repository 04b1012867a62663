// SNMP object identifiers: the value type SNMP_ObjectId and the text helpers.
// Text form is dotted decimal with a dot before every sub-identifier
// (".1.3.6.1"); parsing accepts it with or without the leading dot.
// An SNMP_ObjectId is a value (copyable, movable); one instance is not
// thread-safe for concurrent change. Short identifiers live inline, so
// copying the common ones does not allocate. An identifier never has more
// than SNMP_MAX_OID_LENGTH sub-identifiers.
#pragma once
#include <ovtypes.h>
#include <ovstring.h>
#include <initializer_list>

#define SNMP_MAX_OID_LENGTH 128

// Results of SNMP_ObjectId::compare(other): how this identifier relates to
// the other one. SNMP_OID_LONGER means "this lies under the other as a prefix".
#define SNMP_OID_EQUAL 0
#define SNMP_OID_PRECEDING 1
#define SNMP_OID_FOLLOWING 2
#define SNMP_OID_SHORTER 3
#define SNMP_OID_LONGER 4

class SNMP_ObjectId
{
public:
   SNMP_ObjectId() = default;
   SNMP_ObjectId(const uint32_t *value, size_t length);
   SNMP_ObjectId(std::initializer_list<uint32_t> value);
   SNMP_ObjectId(const SNMP_ObjectId &src);
   SNMP_ObjectId(SNMP_ObjectId &&src) noexcept;
   ~SNMP_ObjectId();

   SNMP_ObjectId &operator=(const SNMP_ObjectId &src);
   SNMP_ObjectId &operator=(SNMP_ObjectId &&src) noexcept;

   // Empty identifier when the text is not a valid OID.
   static SNMP_ObjectId parse(const wchar_t *text);
   static SNMP_ObjectId parseA(const char *text);

   size_t length() const { return m_length; }
   const uint32_t *value() const { return m_value; }
   bool isValid() const { return m_length > 0; }
   bool isZeroDotZero() const { return m_length == 2 && m_value[0] == 0 && m_value[1] == 0; }
   uint32_t getElement(size_t index) const { return index < m_length ? m_value[index] : 0; }
   uint32_t getLastElement() const { return m_length > 0 ? m_value[m_length - 1] : 0; }

   // One of SNMP_OID_EQUAL .. SNMP_OID_LONGER.
   int compare(const SNMP_ObjectId &other) const { return compare(other.m_value, other.m_length); }
   int compare(const uint32_t *other, size_t otherLength) const;
   // SNMP_OID_PRECEDING when the text is not a valid OID.
   int compare(const wchar_t *text) const;
   bool startsWith(const SNMP_ObjectId &prefix) const;
   bool equals(const SNMP_ObjectId &other) const { return compare(other) == SNMP_OID_EQUAL; }
   bool operator==(const SNMP_ObjectId &other) const { return equals(other); }
   bool operator!=(const SNMP_ObjectId &other) const { return !equals(other); }
   bool operator<(const SNMP_ObjectId &other) const;

   // False (and no change) when the result would exceed SNMP_MAX_OID_LENGTH.
   bool extend(uint32_t element) { return extend(&element, 1); }
   bool extend(const uint32_t *elements, size_t count);
   void truncate(size_t count);
   void changeElement(size_t index, uint32_t value);
   void setValue(const uint32_t *value, size_t length);

   String toString() const;
   // Text written into the caller's buffer, cut to size and terminated.
   wchar_t *toString(wchar_t *buffer, size_t bufferSize) const;
   char *toStringA(char *buffer, size_t bufferSize) const;

private:
   static constexpr size_t INLINE_CAPACITY = 16;

   void reserve(size_t capacity);

   uint32_t m_inline[INLINE_CAPACITY] = {};
   uint32_t *m_value = m_inline;
   size_t m_length = 0;
   size_t m_capacity = INLINE_CAPACITY;
};

// Dotted text of a sub-identifier array into the caller's buffer (cut to
// size, terminated); returns the buffer.
wchar_t *SnmpConvertOIDToTextW(size_t length, const uint32_t *value, wchar_t *buffer, size_t bufferSize);
char *SnmpConvertOIDToTextA(size_t length, const uint32_t *value, char *buffer, size_t bufferSize);
inline wchar_t *SnmpConvertOIDToText(size_t length, const uint32_t *value, wchar_t *buffer, size_t bufferSize)
{
   return SnmpConvertOIDToTextW(length, value, buffer, bufferSize);
}

// Parses dotted text into the caller's array; returns the number of
// sub-identifiers, 0 for invalid text (empty, non-numeric, a value above
// 2^32-1, or more elements than the buffer holds).
size_t SnmpParseOIDW(const wchar_t *text, uint32_t *buffer, size_t bufferSize);
size_t SnmpParseOIDA(const char *text, uint32_t *buffer, size_t bufferSize);
inline size_t SnmpParseOID(const wchar_t *text, uint32_t *buffer, size_t bufferSize)
{
   return SnmpParseOIDW(text, buffer, bufferSize);
}

// True when the text is a valid dotted OID.
bool SnmpIsCorrectOID(const wchar_t *text);
