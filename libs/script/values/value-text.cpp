// The string form of values: storage inline or on the heap, lazy building,
// the UTF-8 cache and concatenation.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-object.h"
#include "ovsl-value.h"
#include "value-numbers.h"
#include <ovstring.h>
#include <ovunicode.h>
#include <algorithm>
#include <new>

// Room for at least length characters and the terminator, without keeping
// the old text. Short texts go inline and give up a heap buffer.
void OVSL_Value::reserveText(size_t length)
{
   // The UTF-8 cache mirrors the current text, so it goes first, on the inline and the heap path
   // alike.
   MemFreeAndNull(m_utf8Text);
   // The comparison is strict because the terminator needs a slot too: the longest inline text has
   // OVSL_INLINE_TEXT_SIZE - 1 characters.
   if (length < OVSL_INLINE_TEXT_SIZE)
   {
      freeText();
      return;
   }
   // m_heapSize counts the terminator, so a buffer of size 65 still serves a length of 64 but not
   // one of 65.
   if (m_heapText != nullptr && m_heapSize > length)
      return;
   MemFree(m_heapText);
   m_heapText = MemAllocArray<wchar_t>(length + 1);
   if (m_heapText == nullptr)
      throw std::bad_alloc();
   m_heapSize = static_cast<uint32_t>(length + 1);
}

// Replaces the text only; type and payload stay as they are. The source must not lie in this
// value's own buffers, because reserveText may free or clear them before the copy.
void OVSL_Value::setText(const wchar_t *text, size_t length)
{
   reserveText(length);
   // Ask for the buffer only after reserving, since reserving can switch between inline and heap
   // storage.
   wchar_t *buffer = textBuffer();
   wmemcpy(buffer, text, length);
   buffer[length] = 0;
   m_length = static_cast<uint32_t>(length);
   m_stringValid = true;
   forgetKeyHash();
}

// For constructors, right after initEmpty: it allocates without freeing anything, so a value that
// already owns a heap buffer must go through setText instead.
void OVSL_Value::initText(const wchar_t *text, size_t length)
{
   if (length >= OVSL_INLINE_TEXT_SIZE)
   {
      m_heapText = MemAllocArray<wchar_t>(length + 1);
      if (m_heapText == nullptr)
         throw std::bad_alloc();
      m_heapSize = static_cast<uint32_t>(length + 1);
   }
   wchar_t *buffer = textBuffer();
   wmemcpy(buffer, text, length);
   buffer[length] = 0;
   m_length = static_cast<uint32_t>(length);
   m_stringValid = true;
}

// Back to empty inline storage with no valid text. The payload is untouched, so a number or
// container can rebuild its text later through updateString.
void OVSL_Value::freeText()
{
   MemFreeAndNull(m_heapText);
   MemFreeAndNull(m_utf8Text);
   m_heapSize = 0;
   m_length = 0;
   m_inlineText[0] = 0;
   m_stringValid = false;
}

void OVSL_Value::invalidateText()
{
   // Setters call this on every change of value; a value that never had its text built skips the
   // frees.
   if (m_stringValid || m_heapText != nullptr || m_utf8Text != nullptr)
      freeText();
}

// Writes text for the three container kinds and leaves the buffer alone for every other type.
void OVSL_Value::buildContainerText(StringBuffer *text) const
{
   switch (m_type)
   {
   case OVSL_VALUE_OBJECT:
      m_value.object->getClass()->toString(text, m_value.object);
      break;
   case OVSL_VALUE_ARRAY:
      m_value.arrayHandle->object->toString(text, L", ", true);
      break;
   case OVSL_VALUE_HASHMAP:
      m_value.hashMapHandle->object->toString(text, L", ", true);
      break;
   default:
      break;
   }
}

// Writes the digits and returns their count, which spares the caller a wcslen. The default case
// reads the payload as uint64, so call it for integer types only.
size_t OVSL_Value::formatInteger(wchar_t *buffer) const
{
   switch (m_type)
   {
   case OVSL_VALUE_INT32:
      return FormatSigned(m_value.int32, buffer);
   case OVSL_VALUE_INT64:
      return FormatSigned(m_value.int64, buffer);
   case OVSL_VALUE_UINT32:
      return FormatUnsigned(m_value.uint32, buffer);
   default:
      return FormatUnsigned(m_value.uint64, buffer);
   }
}

// Builds the text that belongs to the current type and stores it through setText, which also marks
// it valid and drops the UTF-8 cache.
void OVSL_Value::updateString()
{
   wchar_t buffer[OVSL_REAL_TEXT_SIZE];
   switch (m_type)
   {
   case OVSL_VALUE_OBJECT:
   case OVSL_VALUE_ARRAY:
   case OVSL_VALUE_HASHMAP:
   {
      // Container text has no fixed upper length, so it grows in a StringBuffer rather than in the
      // local array.
      StringBuffer text;
      buildContainerText(&text);
      setText(text.cstr(), text.length());
      return;
   }
   case OVSL_VALUE_ITERATOR:
      swprintf(buffer, OVSL_REAL_TEXT_SIZE, L"[I@%p]", static_cast<void *>(m_value.iterator));
      break;
   case OVSL_VALUE_GUID:
      _uuid_to_string(m_value.guid, buffer);
      break;
   case OVSL_VALUE_BOOLEAN:
      wcscpy(buffer, m_value.int32 ? L"true" : L"false");
      break;
   case OVSL_VALUE_REAL:
      FormatReal(m_value.real, buffer);
      break;
   case OVSL_VALUE_INT32:
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT32:
   case OVSL_VALUE_UINT64:
      setText(buffer, formatInteger(buffer));
      return;
   default:
      // Null, and any other type without a case above, reads as the empty string.
      buffer[0] = 0;
      break;
   }
   setText(buffer, wcslen(buffer));
}

// Objects and containers can change behind the value, so their text is never
// trusted from an earlier call.
static inline bool HasVolatileText(int type)
{
   return type == OVSL_VALUE_OBJECT || type == OVSL_VALUE_ARRAY || type == OVSL_VALUE_HASHMAP;
}

// Builds the text on first use and hands out a pointer into the value's own storage, which holds
// only until the text is next changed, rebuilt or freed.
const wchar_t *OVSL_Value::getValueAsString(uint32_t *length)
{
   if (!m_stringValid || HasVolatileText(m_type))
      updateString();
   if (length != nullptr)
      *length = m_length;
   return textBuffer();
}

const wchar_t *OVSL_Value::getValueAsCString()
{
   return getValueAsString(nullptr);
}

const char *OVSL_Value::getValueAsMBString()
{
   // For containers the rebuild also frees the cached UTF-8 form, so the check below converts the
   // fresh text.
   if (!m_stringValid || HasVolatileText(m_type))
      updateString();
   if (m_utf8Text == nullptr)
   {
      // Measured first, with one byte more for the terminator, so that the conversion fits
      // exactly.
      size_t size = wchar_utf8_len(textBuffer(), m_length) + 1;
      m_utf8Text = MemAllocArray<char>(size);
      if (m_utf8Text == nullptr)
         throw std::bad_alloc();
      wchar_to_utf8(textBuffer(), m_length, m_utf8Text, size);
   }
   return m_utf8Text;
}

// Turns the value into a string with the text appended: an int32 of 12 with "3" appended becomes
// the string "123".
void OVSL_Value::concatenate(const wchar_t *text, uint32_t length)
{
   // The text must exist before the payload is released below, because it is built from that
   // payload.
   if (!m_stringValid || HasVolatileText(m_type))
      updateString();
   const wchar_t *current = textBuffer();
   if (text >= current && text <= current + m_length)
   {
      // Appending the value's own text: the buffer may move while it grows.
      String copy(text, length);
      // The copy lies outside this buffer, so the nested call passes the overlap test and goes no
      // deeper.
      concatenate(copy.cstr(), length);
      return;
   }
   if (m_type != OVSL_VALUE_STRING)
   {
      // Only the payload goes; the text built above stays and becomes the string's content.
      releaseContent();
      m_type = OVSL_VALUE_STRING;
   }
   forgetKeyHash();
   MemFreeAndNull(m_utf8Text);

   size_t needed = static_cast<size_t>(m_length) + length + 1;
   // Lengths and buffer sizes are 32-bit counts.
   if (needed > UINT32_MAX)
      throw std::bad_alloc();
   if (m_heapText != nullptr)
   {
      // Growth at least doubles the buffer, so repeated appends seldom reallocate: a full size of
      // 100 that needs 101 becomes 200.
      if (needed > m_heapSize)
      {
         size_t size = std::min(std::max(needed, static_cast<size_t>(m_heapSize) * 2), static_cast<size_t>(UINT32_MAX));
         // The result is held in a local first, so m_heapText is replaced only after the null
         // check.
         wchar_t *buffer = MemReallocArray(m_heapText, size);
         if (buffer == nullptr)
            throw std::bad_alloc();
         m_heapText = buffer;
         m_heapSize = static_cast<uint32_t>(size);
      }
   }
   else if (needed > OVSL_INLINE_TEXT_SIZE)
   {
      // The first move to the heap leaves room to grow: a need of 20 gives 64, a need of 50 gives
      // 100.
      size_t size = std::min(std::max(needed * 2, static_cast<size_t>(64)), static_cast<size_t>(UINT32_MAX));
      m_heapText = MemAllocArray<wchar_t>(size);
      if (m_heapText == nullptr)
         throw std::bad_alloc();
      // Characters only; the terminator is written at the end, after the appended part.
      wmemcpy(m_heapText, m_inlineText, m_length);
      m_heapSize = static_cast<uint32_t>(size);
   }
   wchar_t *buffer = textBuffer();
   if (length > 0)
      wmemcpy(buffer + m_length, text, length);
   m_length += length;
   buffer[m_length] = 0;
   // The numeric side of the string is refreshed last, once length and terminator describe the
   // whole new text.
   updateNumber();
}
