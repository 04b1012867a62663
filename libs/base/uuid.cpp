// Unique identifiers: random generation, text form and parsing.
#include "ovuuid.h"
#include "ovrandom.h"

const uuid uuid::NULL_UUID;

void _uuid_generate(uuid_t out)
{
   GenerateRandomBytes(out, sizeof(uuid_t));
   out[6] = (out[6] & 0x0F) | 0x40; // version 4
   out[8] = (out[8] & 0x3F) | 0x80; // RFC 4122 variant
}

void _uuid_clear(uuid_t u)
{
   memset(u, 0, sizeof(uuid_t));
}

bool _uuid_is_null(const uuid_t u)
{
   for (size_t i = 0; i < sizeof(uuid_t); i++)
      if (u[i] != 0)
         return false;
   return true;
}

int _uuid_compare(const uuid_t a, const uuid_t b)
{
   return memcmp(a, b, sizeof(uuid_t));
}

char *_uuid_to_stringA(const uuid_t u, char *buffer)
{
   static const char hex[] = "0123456789abcdef";
   char *p = buffer;
   for (int i = 0; i < 16; i++)
   {
      if ((i == 4) || (i == 6) || (i == 8) || (i == 10))
         *p++ = '-';
      *p++ = hex[u[i] >> 4];
      *p++ = hex[u[i] & 0x0F];
   }
   *p = 0;
   return buffer;
}

wchar_t *_uuid_to_string(const uuid_t u, wchar_t *buffer)
{
   char narrow[UUID_TEXT_LEN];
   _uuid_to_stringA(u, narrow);
   for (int i = 0; i < UUID_TEXT_LEN; i++)
      buffer[i] = static_cast<wchar_t>(narrow[i]);
   return buffer;
}

static int HexDigit(wchar_t c)
{
   if ((c >= L'0') && (c <= L'9'))
      return c - L'0';
   if ((c >= L'a') && (c <= L'f'))
      return c - L'a' + 10;
   if ((c >= L'A') && (c <= L'F'))
      return c - L'A' + 10;
   return -1;
}

template <typename C> static bool ParseUuid(const C *text, uuid_t out)
{
   if (text == nullptr)
      return false;
   uuid_t value;
   const C *p = text;
   for (int i = 0; i < 16; i++)
   {
      if ((i == 4) || (i == 6) || (i == 8) || (i == 10))
      {
         if (*p++ != '-')
            return false;
      }
      int high = HexDigit(static_cast<wchar_t>(*p));
      int low = (high < 0) ? -1 : HexDigit(static_cast<wchar_t>(p[1]));
      if (low < 0)
         return false;
      value[i] = static_cast<uint8_t>((high << 4) | low);
      p += 2;
   }
   if (*p != 0)
      return false;
   memcpy(out, value, sizeof(uuid_t));
   return true;
}

bool _uuid_parse(const wchar_t *text, uuid_t out)
{
   return ParseUuid(text, out);
}

bool _uuid_parseA(const char *text, uuid_t out)
{
   return ParseUuid(text, out);
}

uuid uuid::generate()
{
   uuid u;
   _uuid_generate(u.m_value);
   return u;
}

uuid uuid::parse(const wchar_t *text)
{
   uuid u;
   if (!_uuid_parse(text, u.m_value))
      _uuid_clear(u.m_value);
   return u;
}

uuid uuid::parseA(const char *text)
{
   uuid u;
   if (!_uuid_parseA(text, u.m_value))
      _uuid_clear(u.m_value);
   return u;
}

uint32_t uuid::hash() const
{
   uint32_t h = 2166136261u; // FNV-1a: stored uuids need not be random
   for (uint8_t b : m_value)
      h = (h ^ b) * 16777619u;
   return h;
}

String uuid::toString() const
{
   wchar_t buffer[UUID_TEXT_LEN];
   return String(toString(buffer));
}
