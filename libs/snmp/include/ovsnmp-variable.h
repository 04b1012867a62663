// SNMP_Variable: one variable binding (OID, ASN.1 type, raw value) with the
// readers and writers that turn the raw BER content into numbers and texts.
// The value is held as the BER content octets of its type, so a parsed
// variable keeps exactly what the agent sent; readers decode on demand. A
// variable is a value type: copyable, and cheap to move (a moved-from
// variable is empty); one instance is not thread-safe for concurrent change.
#pragma once
#include <ovsnmp-codes.h>
#include <ovsnmp-oid.h>

class SNMP_BerWriter;
struct SNMP_BerElement;

class SNMP_Variable
{
public:
   SNMP_Variable();
   // Name from dotted text; an invalid text gives an empty name.
   explicit SNMP_Variable(const wchar_t *name, uint32_t type = ASN_NULL);
   explicit SNMP_Variable(const char *name, uint32_t type = ASN_NULL);
   SNMP_Variable(const uint32_t *name, size_t nameLength, uint32_t type = ASN_NULL);
   explicit SNMP_Variable(const SNMP_ObjectId &name, uint32_t type = ASN_NULL);
   SNMP_Variable(const SNMP_Variable &src);
   SNMP_Variable(SNMP_Variable &&src) noexcept;
   SNMP_Variable &operator=(const SNMP_Variable &src);
   SNMP_Variable &operator=(SNMP_Variable &&src) noexcept;
   ~SNMP_Variable();

   const SNMP_ObjectId &getName() const { return m_name; }
   uint32_t getType() const { return m_type; }
   size_t getValueLength() const { return m_valueLength; }
   const BYTE *getValue() const { return m_value; }

   bool isInteger() const;
   bool isString() const { return m_type == ASN_OCTET_STRING; }
   // noSuchObject, noSuchInstance or endOfMibView.
   bool isException() const { return m_type >= ASN_NO_SUCH_OBJECT && m_type <= ASN_END_OF_MIBVIEW; }

   // Numeric readers: integer types as their value (INTEGER sign-extended),
   // IpAddress as the address in host order, other types 0. getValueAsDouble
   // also reads the float or double that agents wrap into an Opaque.
   int32_t getValueAsInt() const;
   uint32_t getValueAsUInt() const;
   int64_t getValueAsInt64() const;
   uint64_t getValueAsUInt64() const;
   double getValueAsDouble() const;

   // Text of the value into the caller's buffer (cut to size, terminated):
   // numbers in decimal, an Opaque-wrapped float or double as its shortest
   // decimal form, OIDs dotted, IpAddress dotted-quad, strings decoded from
   // the code page (UTF-8 when null). Returns the buffer.
   wchar_t *getValueAsString(wchar_t *buffer, size_t bufferSize, const char *codepage = nullptr) const;
   String getValueAsString(const char *codepage = nullptr) const;
   // As getValueAsString, but an OCTET STRING that is not printable text
   // becomes hexadecimal octets separated by spaces when convertToHex is
   // true; *convertedToHex (optional) tells whether that happened.
   wchar_t *getValueAsPrintableString(wchar_t *buffer, size_t bufferSize, bool *convertedToHex, bool convertToHex = true, const char *codepage = nullptr) const;
   String getValueAsPrintableString(bool *convertedToHex = nullptr, bool convertToHex = true, const char *codepage = nullptr) const;
   // "XX:XX:XX:XX:XX:XX" (upper-case hex, one pair per octet, at most 8
   // octets); buffer of at least 24 characters. Empty text for an empty value.
   wchar_t *getValueAsMACAddr(wchar_t *buffer) const;
   // Dotted quad; buffer of at least 16 characters.
   wchar_t *getValueAsIPAddr(wchar_t *buffer) const;
   // Empty identifier when the value is not an OBJECT IDENTIFIER.
   SNMP_ObjectId getValueAsObjectId() const;
   // Copies at most bufferSize raw octets; returns the number copied.
   size_t getRawValue(BYTE *buffer, size_t bufferSize) const;
   // Value formatted by an RFC 2579 DISPLAY-HINT (built with the MIB tree).
   wchar_t *getValueWithDisplayHint(const wchar_t *hint, wchar_t *buffer, size_t bufferSize) const;

   // Sets type and value from text: numbers in decimal, OIDs dotted,
   // IpAddress dotted-quad, strings as UTF-8 (or the code page). False (value
   // unchanged) when the text does not fit the type.
   bool setValueFromString(uint32_t type, const wchar_t *value, const char *codepage = nullptr);
   void setValueFromByteArray(uint32_t type, const BYTE *data, size_t size);
   void setValueFromUInt32(uint32_t type, uint32_t value);
   void setValueFromInt32(uint32_t type, int32_t value);
   void setValueFromUInt64(uint32_t type, uint64_t value);
   void setValueFromObjectId(uint32_t type, const SNMP_ObjectId &value);
   void setName(const SNMP_ObjectId &name) { m_name = name; }

   // Reads one VarBind SEQUENCE; false for a malformed one.
   bool decode(const SNMP_BerElement &varbind);
   void encode(SNMP_BerWriter &writer) const;

private:
   static constexpr size_t INLINE_CAPACITY = 16;

   void setRawValue(const BYTE *data, size_t size);
   void takeValue(SNMP_Variable &src) noexcept;
   void releaseValue();

   SNMP_ObjectId m_name;
   uint32_t m_type = ASN_NULL;
   BYTE *m_value = m_inline;
   size_t m_valueLength = 0;
   BYTE m_inline[INLINE_CAPACITY] = {};
};
