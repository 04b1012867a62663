// A selector made of plain text and the macros that read only the event
// (%i, %I, %c, %%) is expanded here: the dispatcher expands it for every
// event, and the event's own macro expansion looks the source object up
// first (a reference count that the posting and processing threads change
// for the same object) and builds a string on the heap. When its literals
// are ASCII, as the digits of the macros are, the bytes are written at
// once, without the wide text and its conversion. Any other selector takes
// the event's expansion.
#include "queue-selector.h"

#include "ovcore-events-event.h"

#include <ovunicode.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

// The key holds fewer bytes than this, and every character takes one at
// least, so what lies beyond cannot reach it.
static const size_t SELECTOR_CHARACTERS = 128;

static bool ReadsEventAlone(wchar_t macro)
{
   return (macro == L'i') || (macro == L'I') || (macro == L'c') || (macro == L'%');
}

static bool IsAscii(const String &text)
{
   const wchar_t *characters = text.cstr();
   return std::all_of(characters, characters + text.length(), [](wchar_t c) { return (c >= 0) && (c < 0x80); });
}

QueueSelector::QueueSelector(const wchar_t *text) : m_text(text)
{
   m_direct = split();
   m_ascii = std::all_of(m_pieces.begin(), m_pieces.end(), [](const Piece &piece) { return IsAscii(piece.literal); });
   for (Piece &piece : m_pieces)
      if (m_ascii && (piece.macro == 0))
         piece.bytes.assign(piece.literal.cstr(), piece.literal.cstr() + piece.literal.length());
}

bool QueueSelector::split()
{
   const wchar_t *text = m_text.cstr();
   while (*text != 0)
   {
      const wchar_t *percent = wcschr(text, L'%');
      if (percent == nullptr)
      {
         m_pieces.push_back({0, String(text)});
         return true;
      }
      if (percent != text)
         m_pieces.push_back({0, String(text, percent - text)});
      if (!ReadsEventAlone(percent[1]))
         return false;
      m_pieces.push_back({percent[1], String()});
      text = percent + 2;
   }
   return true;
}

// Appends what fits of the characters to the selector text.
static void AppendSelectorText(wchar_t *selector, size_t *length, const wchar_t *characters, size_t count)
{
   size_t taken = std::min(count, SELECTOR_CHARACTERS - *length);
   wmemcpy(selector + *length, characters, taken);
   *length += taken;
}

// Appends what fits of the ASCII characters to the selector text.
static void AppendSelectorDigits(wchar_t *selector, size_t *length, const char *digits, size_t count)
{
   size_t taken = std::min(count, SELECTOR_CHARACTERS - *length);
   std::copy(digits, digits + taken, selector + *length);
   *length += taken;
}

static size_t FormatHex(uint32_t value, char *text)
{
   static const char HEX_DIGITS[] = "0123456789ABCDEF";
   text[0] = '0';
   text[1] = 'x';
   for (int i = 0; i < 8; i++)
      text[2 + i] = HEX_DIGITS[(value >> (28 - 4 * i)) & 0xF];
   return 10;
}

// Into the end of a buffer of 10; answers where the digits start.
static char *FormatDecimal(uint32_t value, char *end)
{
   do
   {
      *--end = static_cast<char>('0' + value % 10);
      value /= 10;
   } while (value != 0);
   return end;
}

// Hands each piece on in turn: a literal to literal, a macro's ASCII
// characters to characters.
template <typename Literal, typename Characters>
void QueueSelector::forEachPiece(const Event &event, Literal literal, Characters characters) const
{
   char number[10];
   for (const Piece &piece : m_pieces)
   {
      switch (piece.macro)
      {
      case 0:
         literal(piece);
         break;
      case L'i':
         characters(number, FormatHex(event.getSourceId(), number));
         break;
      case L'I':
      case L'c':
      {
         char *digits = FormatDecimal((piece.macro == L'I') ? event.getSourceId() : event.getCode(), number + 10);
         characters(digits, number + 10 - digits);
         break;
      }
      default:
         characters("%", 1);
         break;
      }
   }
}

size_t QueueSelector::expandDirect(const Event &event, char *key, size_t capacity) const
{
   wchar_t selector[SELECTOR_CHARACTERS];
   size_t length = 0;
   forEachPiece(
       event, [&](const Piece &piece) { AppendSelectorText(selector, &length, piece.literal.cstr(), piece.literal.length()); },
       [&](const char *ascii, size_t count) { AppendSelectorDigits(selector, &length, ascii, count); });
   return wchar_to_utf8(selector, static_cast<ssize_t>(length), key, capacity);
}

// Appends what fits of the bytes to the key, limit bytes at most.
static void AppendKeyBytes(char *key, size_t *length, size_t limit, const char *bytes, size_t count)
{
   size_t taken = std::min(count, limit - *length);
   memcpy(key + *length, bytes, taken);
   *length += taken;
}

// One byte a character, and one byte kept for the terminator, as the
// conversion of the wide text keeps it.
size_t QueueSelector::expandAscii(const Event &event, char *key, size_t capacity) const
{
   if (capacity == 0)
      return 0;
   size_t limit = capacity - 1;
   size_t length = 0;
   forEachPiece(
       event, [&](const Piece &piece) { AppendKeyBytes(key, &length, limit, piece.bytes.data(), piece.bytes.size()); },
       [&](const char *ascii, size_t count) { AppendKeyBytes(key, &length, limit, ascii, count); });
   key[length] = 0;
   return length;
}

size_t QueueSelector::expand(const Event &event, char *key, size_t capacity) const
{
   if (m_direct && m_ascii && (capacity <= SELECTOR_CHARACTERS))
      return expandAscii(event, key, capacity);
   if (m_direct && (capacity <= SELECTOR_CHARACTERS))
      return expandDirect(event, key, capacity);
   String selector = event.expandText(m_text.cstr(), nullptr);
   return wchar_to_utf8(selector.cstr(), static_cast<ssize_t>(selector.length()), key, capacity);
}
