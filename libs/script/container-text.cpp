// Text of nested containers without recursion (see container-text.h).
#include "container-text.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include <ovstring.h>
#include <utility>
#include <vector>

namespace
{
// One container being written: an array by position, or a hash map's
// entries taken in the map's order.
struct TextFrame
{
   // Null for a hash map, whose entries are then used instead.
   const OVSL_Array *array;
   std::vector<std::pair<const wchar_t *, OVSL_Value *>> entries;
   int position = 0;

   int count() const { return (array != nullptr) ? array->size() : static_cast<int>(entries.size()); }
};
} // namespace

static EnumerationCallbackResult CollectEntry(const wchar_t *key, OVSL_Value *value, void *context)
{
   static_cast<TextFrame *>(context)->entries.emplace_back(key, value);
   return EnumerationCallbackResult::CONTINUE;
}

static void Open(std::vector<TextFrame> *stack, StringBuffer *buffer, const OVSL_Array *array, const OVSL_HashMap *hashMap, bool brackets)
{
   stack->emplace_back();
   TextFrame &frame = stack->back();
   frame.array = array;
   // Entries are collected up front so that writing can pause at a nested container and resume
   // later.
   if (hashMap != nullptr)
      hashMap->forEach(CollectEntry, &frame);
   if (brackets)
      buffer->append((array != nullptr) ? L'[' : L'{');
}

void OVSLWriteContainerText(StringBuffer *buffer, const OVSL_Array *array, const OVSL_HashMap *hashMap, const wchar_t *separator,
                            bool brackets)
{
   std::vector<TextFrame> stack;
   Open(&stack, buffer, array, hashMap, brackets);
   while (!stack.empty())
   {
      TextFrame &frame = stack.back();
      // An empty container gets here at once and writes just its brackets, if they are wanted.
      if (frame.position == frame.count())
      {
         if (brackets)
            buffer->append((frame.array != nullptr) ? L']' : L'}');
         stack.pop_back();
         continue;
      }
      // Without brackets nested elements run on in the same list: [1, [2, 3]] with "," gives
      // 1,2,3, and an empty array between 1 and 2 gives 1,,2.
      if (frame.position > 0)
         buffer->append(separator);
      OVSL_Value *element;
      if (frame.array != nullptr)
      {
         element = frame.array->getByPosition(frame.position);
      }
      else
      {
         buffer->append(frame.entries[frame.position].first);
         buffer->append(L'=');
         element = frame.entries[frame.position].second;
      }
      // Done before a nested container is opened, since Open can reallocate the stack and
      // invalidate the frame reference.
      frame.position++;
      if (element->isArray() || element->isHashMap())
      {
         // One of the two pointers is expected to be null, which tells Open the kind of container.
         // A container shared between places is written at each of them.
         Open(&stack, buffer, element->getValueAsArray(), element->getValueAsHashMap(), brackets);
         continue;
      }
      uint32_t length;
      // The length is passed along, so the append does not depend on a terminator.
      const wchar_t *text = element->getValueAsString(&length);
      buffer->append(text, length);
   }
}
