// Text of nested containers without recursion (see container-text.h).
#include "container-text.h"
#include "container-cursor.h"
#include <ovstring.h>

// Writes a container's text depth first, one stack cursor per open container. Open pushes a cursor
// and writes the opening bracket; the loop writes one element per turn and closes a container once
// its cursor is at the end. The array 1, [2, 3] gives "[1, [2, 3]]" with separator ", ", or "1, 2,
// 3" without brackets.
static void Open(std::vector<OVSLContainerCursor> *stack, StringBuffer *buffer, const OVSL_Array *array, const OVSL_HashMap *hashMap,
                 bool brackets)
{
   stack->emplace_back(array, hashMap);
   if (brackets)
      buffer->append((array != nullptr) ? L'[' : L'{');
}

void OVSLWriteContainerText(StringBuffer *buffer, const OVSL_Array *array, const OVSL_HashMap *hashMap, const wchar_t *separator,
                            bool brackets)
{
   std::vector<OVSLContainerCursor> stack;
   Open(&stack, buffer, array, hashMap, brackets);
   while (!stack.empty())
   {
      OVSLContainerCursor &cursor = stack.back();
      if (cursor.atEnd())
      {
         if (brackets)
            buffer->append((cursor.array != nullptr) ? L']' : L'}');
         stack.pop_back();
         continue;
      }
      if (cursor.position > 0)
         buffer->append(separator);
      if (cursor.array == nullptr)
      {
         buffer->append(cursor.key());
         buffer->append(L'=');
      }
      OVSL_Value *element = cursor.element();
      // Advance before Open: its push can move the stack's storage and leave the cursor reference
      // dangling, and the parent must resume after this element.
      cursor.position++;
      if (OVSLIsContainer(element))
      {
         Open(&stack, buffer, element->getValueAsArray(), element->getValueAsHashMap(), brackets);
         continue;
      }
      uint32_t length;
      const wchar_t *text = element->getValueAsString(&length);
      buffer->append(text, length);
   }
}
