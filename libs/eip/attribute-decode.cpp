// Attribute values as text. Only the identity object's attributes that are
// not plain numbers need their type known; everything else reads by size.
#include "eipclient.h"

#include <cwchar>

static constexpr uint32_t CIP_IDENTITY_CLASS = 0x01;
static constexpr uint32_t CIP_IDENTITY_REVISION = 4;
static constexpr uint32_t CIP_IDENTITY_PRODUCT_NAME = 7;

static uint64_t LittleEndianNumber(const uint8_t *data, size_t size)
{
   uint64_t value = 0;
   for (size_t i = size; i > 0; i--)
      value = (value << 8) | data[i - 1];
   return value;
}

static void HexBytes(const uint8_t *data, size_t size, wchar_t *buffer, size_t bufferSize)
{
   static const wchar_t digits[] = L"0123456789ABCDEF";
   size_t out = 0;
   for (size_t i = 0; (i < size) && (out + 2 < bufferSize); i++)
   {
      buffer[out++] = digits[data[i] >> 4];
      buffer[out++] = digits[data[i] & 0x0F];
   }
   buffer[out] = 0;
}

// A SHORT_STRING: a length byte, then that many Latin-1 characters; false
// when the length runs past the data.
static bool ShortString(const uint8_t *data, size_t size, wchar_t *buffer, size_t bufferSize)
{
   if ((size == 0) || (data[0] > size - 1))
      return false;
   size_t length = data[0];
   size_t out = 0;
   for (; (out < length) && (out + 1 < bufferSize); out++)
      buffer[out] = data[1 + out];
   buffer[out] = 0;
   return true;
}

wchar_t *CIP_DecodeAttribute(const uint8_t *data, size_t size, uint32_t classId, uint32_t attribute, wchar_t *buffer, size_t bufferSize)
{
   if (bufferSize == 0)
      return buffer;
   if ((classId == CIP_IDENTITY_CLASS) && (attribute == CIP_IDENTITY_REVISION) && (size == 2))
   {
      swprintf(buffer, bufferSize, L"%u.%u", data[0], data[1]);
      return buffer;
   }
   if ((classId == CIP_IDENTITY_CLASS) && (attribute == CIP_IDENTITY_PRODUCT_NAME) && ShortString(data, size, buffer, bufferSize))
      return buffer;
   if ((size == 1) || (size == 2) || (size == 4) || (size == 8))
      swprintf(buffer, bufferSize, L"%llu", static_cast<unsigned long long>(LittleEndianNumber(data, size)));
   else
      HexBytes(data, size, buffer, bufferSize);
   return buffer;
}
