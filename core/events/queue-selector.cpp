// A selector made of plain text and the macros that read only the event
// (%i, %I, %c, %%) is expanded here: the dispatcher expands it for every
// event, and the event's own macro expansion looks the source object up
// first (a reference count that the posting and processing threads change
// for the same object) and builds a string on the heap. Any other selector
// takes that expansion.
#include "queue-selector.h"

#include "ovcore-events-event.h"

#include <ovunicode.h>

#include <algorithm>
#include <cwchar>

// The key holds fewer bytes than this, and every character takes one at
// least, so what lies beyond cannot reach it.
static const size_t SELECTOR_CHARACTERS = 128;

static bool ReadsEventAlone(wchar_t macro)
{
   return (macro == L'i') || (macro == L'I') || (macro == L'c') || (macro == L'%');
}

QueueSelector::QueueSelector(const wchar_t *text) : m_text(text)
{
   m_direct = split();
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

static void AppendSelectorHex(wchar_t *selector, size_t *length, uint32_t value)
{
   static const wchar_t HEX_DIGITS[] = L"0123456789ABCDEF";
   wchar_t text[10] = {L'0', L'x'};
   for (int i = 0; i < 8; i++)
      text[2 + i] = HEX_DIGITS[(value >> (28 - 4 * i)) & 0xF];
   AppendSelectorText(selector, length, text, 10);
}

static void AppendSelectorDecimal(wchar_t *selector, size_t *length, uint32_t value)
{
   wchar_t text[10];
   wchar_t *start = text + 10;
   do
   {
      *--start = static_cast<wchar_t>(L'0' + value % 10);
      value /= 10;
   } while (value != 0);
   AppendSelectorText(selector, length, start, text + 10 - start);
}

size_t QueueSelector::expandDirect(const Event &event, char *key, size_t capacity) const
{
   wchar_t selector[SELECTOR_CHARACTERS];
   size_t length = 0;
   for (const Piece &piece : m_pieces)
   {
      switch (piece.macro)
      {
      case 0:
         AppendSelectorText(selector, &length, piece.literal.cstr(), piece.literal.length());
         break;
      case L'i':
         AppendSelectorHex(selector, &length, event.getSourceId());
         break;
      case L'I':
         AppendSelectorDecimal(selector, &length, event.getSourceId());
         break;
      case L'c':
         AppendSelectorDecimal(selector, &length, event.getCode());
         break;
      default:
         AppendSelectorText(selector, &length, L"%", 1);
         break;
      }
   }
   return wchar_to_utf8(selector, static_cast<ssize_t>(length), key, capacity);
}

size_t QueueSelector::expand(const Event &event, char *key, size_t capacity) const
{
   if (m_direct && (capacity <= SELECTOR_CHARACTERS))
      return expandDirect(event, key, capacity);
   String selector = event.expandText(m_text.cstr(), nullptr);
   return wchar_to_utf8(selector.cstr(), static_cast<ssize_t>(selector.length()), key, capacity);
}
