// OVSL_Identifier: the name of a variable, function, constant, attribute,
// method or module everywhere in the script runtime and in compiled files.
//
// A fixed-size record: a length byte and a zero-filled 127-byte buffer with
// the UTF-8 name, so identifiers copy with memcpy and live in pools without
// heap texts. Invariant: length <= OVSL_MAX_IDENTIFIER_LENGTH, the byte at
// value[length] and every byte after it are zero. Names given as text are cut
// to the limit at a character boundary. Comparison is byte-wise, so names are
// case-sensitive. Plain data: thread-safe as any value type.
#pragma once

#include <ovtypes.h>

#define OVSL_MAX_IDENTIFIER_LENGTH 126

struct OVSL_Identifier
{
   uint8_t length;
   char value[127];

   OVSL_Identifier() { memset(this, 0, sizeof(OVSL_Identifier)); }
   OVSL_Identifier(const char *name) { set(name, (name != nullptr) ? strlen(name) : 0); }
   OVSL_Identifier(const char *name, size_t size) { set(name, size); }
   OVSL_Identifier(const wchar_t *name);
   OVSL_Identifier(const OVSL_Identifier &src) = default;
   OVSL_Identifier &operator=(const OVSL_Identifier &src) = default;

   // Takes at most OVSL_MAX_IDENTIFIER_LENGTH bytes of the UTF-8 name, ending
   // before a character that would not fit whole.
   void set(const char *name, size_t size);

   bool isEmpty() const { return length == 0; }
   // No byte of the name at 0x80 or above. The record is read in words: the
   // length byte is below 0x80 and the fill is zero.
   bool isAscii() const
   {
      const char *record = reinterpret_cast<const char *>(this);
      for (int offset = 0; offset <= length; offset += 8)
      {
         uint64_t word;
         memcpy(&word, record + offset, 8);
         if ((word & 0x8080808080808080ull) != 0)
            return false;
      }
      return true;
   }
   bool equals(const OVSL_Identifier &other) const { return length == other.length && memcmp(value, other.value, length) == 0; }
   // Against a literal, whose length is known without a scan.
   template <size_t N> bool equals(const char (&name)[N]) const { return length == N - 1 && memcmp(value, name, N - 1) == 0; }
   bool operator==(const OVSL_Identifier &other) const { return equals(other); }
   bool operator!=(const OVSL_Identifier &other) const { return !equals(other); }

   // A new heap text (MemFree).
   wchar_t *toWideString() const;
};

static_assert(sizeof(OVSL_Identifier) == 128, "identifiers are stored as 128-byte records");
