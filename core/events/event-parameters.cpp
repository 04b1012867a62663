// An event's named parameters, kept with their text in one block from the event memory pool,
// grown only when full, and copied in one allocation.
#include "ovcore-events-parameters.h"

#include "event-memory.h"

#include <algorithm>
#include <cwchar>

// Enough for a threshold event's fifteen pairs, so it never grows.
static const int INITIAL_PARAMETERS = 16;
// Counted in characters, terminators included, not in bytes.
static const size_t INITIAL_TEXT = 512;

static const wchar_t *EmptyIfNull(const wchar_t *s)
{
   return (s != nullptr) ? s : L"";
}

// FreeEventMemory finds the size class from this figure, so m_capacity and m_textCapacity must
// change together with m_block.
size_t EventParameters::blockSize(int capacity, size_t textCapacity)
{
   return capacity * sizeof(Entry) + textCapacity * sizeof(wchar_t);
}

void *EventParameters::allocateBlock(int capacity, size_t textCapacity)
{
   return AllocateEventMemory(blockSize(capacity, textCapacity));
}

EventParameters::EventParameters(const EventParameters &src)
{
   // An empty source needs no block, and the destructor's free accepts null.
   if (src.m_count == 0)
      return;
   // Counted afresh from the live strings, so text that replace() left behind in the source is not
   // carried over. The 2 is for the terminators: "a" with "bc" takes 1 + 2 + 2 = 5 characters.
   // With this exact size the add() calls below find room and do not allocate again.
   size_t textUsed = 0;
   for (int i = 0; i < src.m_count; i++)
      textUsed += wcslen(src.getName(i)) + wcslen(src.getValue(i)) + 2;
   m_block = allocateBlock(src.m_count, textUsed);
   m_capacity = src.m_count;
   m_textCapacity = textUsed;
   for (int i = 0; i < src.m_count; i++)
      add(src.getName(i), src.getValue(i));
}

EventParameters::~EventParameters()
{
   FreeEventMemory(m_block, blockSize(m_capacity, m_textCapacity));
}

int EventParameters::indexOfNameIgnoreCase(const wchar_t *name) const
{
   for (int i = 0; i < m_count; i++)
      if (wcscasecmp(getName(i), name) == 0)
         return i;
   return -1;
}

uint32_t EventParameters::appendText(const wchar_t *s)
{
   return appendText(s, wcslen(s));
}

// The caller must have made room first, as nothing is checked here. The result is an offset into
// the text, not a pointer.
uint32_t EventParameters::appendText(const wchar_t *s, size_t length)
{
   length++;
   uint32_t offset = static_cast<uint32_t>(m_textUsed);
   wmemcpy(text() + offset, s, length);
   m_textUsed += length;
   return offset;
}

// Packs the live strings into a new block and hands back the old one unfreed, because the caller's
// name or value may still point into it.
EventParameters::LeftBlock EventParameters::moveInto(int capacity, size_t textCapacity)
{
   LeftBlock left{m_block, blockSize(m_capacity, m_textCapacity)};
   const Entry *oldEntries = entries();
   const wchar_t *oldText = text();
   // Allocation comes before any member changes, so a bad_alloc leaves the parameters as they
   // were.
   m_block = allocateBlock(capacity, textCapacity);
   m_capacity = capacity;
   m_textCapacity = textCapacity;
   m_textUsed = 0;
   for (int i = 0; i < m_count; i++)
   {
      entries()[i].name = appendText(oldText + oldEntries[i].name);
      entries()[i].value = appendText(oldText + oldEntries[i].value);
   }
   return left;
}

EventParameters::LeftBlock EventParameters::makeRoom(size_t characters)
{
   if ((m_count < m_capacity) && (m_textUsed + characters <= m_textCapacity))
      return LeftBlock();
   // With 16 of 16 entries and 400 of 512 characters used, a request for 20 gives 32 entries and
   // 1024 characters. If only the text is full, the entry capacity stays, but is at least 16.
   int capacity = std::max(INITIAL_PARAMETERS, (m_count < m_capacity) ? m_capacity : m_capacity * 2);
   size_t textCapacity = std::max({INITIAL_TEXT, m_textCapacity * 2, m_textUsed + characters});
   return moveInto(capacity, textCapacity);
}

void EventParameters::add(const wchar_t *name, const wchar_t *value)
{
   name = EmptyIfNull(name);
   value = EmptyIfNull(value);
   size_t nameLength = wcslen(name), valueLength = wcslen(value);
   LeftBlock left = makeRoom(nameLength + valueLength + 2);
   Entry entry;
   entry.name = appendText(name, nameLength);
   entry.value = appendText(value, valueLength);
   entries()[m_count++] = entry;
   // Freed last, since name and value may lie in the old block.
   FreeEventMemory(left.block, left.size);
}

void EventParameters::replace(int index, const wchar_t *name, const wchar_t *value)
{
   if ((index < 0) || (index >= m_count))
      return;
   value = EmptyIfNull(value);
   size_t characters = wcslen(value) + 1 + ((name != nullptr) ? wcslen(name) + 1 : 0);
   // The superseded text stays in the block until the next move, so repeated replacements use up
   // room. Growth here is to the exact need, without doubling.
   LeftBlock left = (m_textUsed + characters > m_textCapacity) ? moveInto(m_capacity, m_textUsed + characters) : LeftBlock();
   entries()[index].value = appendText(value);
   if (name != nullptr)
      entries()[index].name = appendText(name);
   FreeEventMemory(left.block, left.size);
}
