// 16-byte unique identifiers (GUIDs) as objects carry them, with their
// standard 36-character text form (8-4-4-4-12 lower-case hexadecimal digits).
//
// The all-zero "null" uuid stands for "none": a failed parse gives it and
// isNull tells it apart. Values are plain 16-byte copies, safe to share.
// generate makes a random (version 4) uuid from the cryptographic generator.
#pragma once

#include "ovstring.h"
#include <cstring>
#include <functional>

typedef uint8_t uuid_t[16];

// Room for the text form with its terminator.
#define UUID_TEXT_LEN 37

void _uuid_generate(uuid_t out);
void _uuid_clear(uuid_t u);
bool _uuid_is_null(const uuid_t u);
// Orders as unsigned bytes: negative, 0 or positive.
int _uuid_compare(const uuid_t a, const uuid_t b);
// buffer holds at least UUID_TEXT_LEN characters.
wchar_t *_uuid_to_string(const uuid_t u, wchar_t *buffer);
char *_uuid_to_stringA(const uuid_t u, char *buffer);
// True on success; upper- and lower-case digits are read, nothing else around them.
bool _uuid_parse(const wchar_t *text, uuid_t out);
bool _uuid_parseA(const char *text, uuid_t out);

class uuid
{
   uuid_t m_value;

 public:
   static const uuid NULL_UUID;

   uuid() : m_value{} {}
   explicit uuid(const uint8_t *value) { memcpy(m_value, value, sizeof(uuid_t)); }

   static uuid generate();
   // The null uuid for text that is not a uuid.
   static uuid parse(const wchar_t *text);
   static uuid parseA(const char *text);

   const uint8_t *getValue() const { return m_value; }
   bool isNull() const { return _uuid_is_null(m_value); }
   int compare(const uuid &u) const { return _uuid_compare(m_value, u.m_value); }
   // Inline: lists of values compare a uuid an element.
   bool equals(const uuid &u) const { return memcmp(m_value, u.m_value, sizeof(uuid_t)) == 0; }
   bool operator==(const uuid &u) const { return equals(u); }
   bool operator!=(const uuid &u) const { return !equals(u); }
   bool operator<(const uuid &u) const { return compare(u) < 0; }
   uint32_t hash() const;

   String toString() const;
   wchar_t *toString(wchar_t *buffer) const { return _uuid_to_string(m_value, buffer); }
   char *toStringA(char *buffer) const { return _uuid_to_stringA(m_value, buffer); }
};

namespace std
{
template <> struct hash<uuid>
{
   size_t operator()(const uuid &u) const { return u.hash(); }
};
} // namespace std
