// Cycle check for stores into containers, and the deep copy that breaks one.
#include "container-cycles.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include <unordered_set>
#include <vector>

static const void *ContainerOf(const OVSL_Value *value)
{
   // The address of the underlying array or map serves as identity, because several value handles
   // can refer to one container. Plain values give null.
   if (value->isArray())
      return value->getValueAsArray();
   if (value->isHashMap())
      return value->getValueAsHashMap();
   return nullptr;
}

static void CollectNestedContainers(const OVSL_Value *value, std::vector<const OVSL_Value *> *nested)
{
   // The value must be a container: whatever is not an array is read as a hash map. The collected
   // pointers are borrowed from it.
   if (value->isArray())
   {
      const OVSL_Array *array = value->getValueAsArray();
      for (int i = 0; i < array->size(); i++)
      {
         const OVSL_Value *element = array->getByPosition(i);
         if (element->isArray() || element->isHashMap())
            nested->push_back(element);
      }
      return;
   }
   // The callback is a plain function without captures, so the list travels through the context
   // pointer.
   value->getValueAsHashMap()->forEach(
       [](const wchar_t *, OVSL_Value *element, void *context)
       {
          if (element->isArray() || element->isHashMap())
             static_cast<std::vector<const OVSL_Value *> *>(context)->push_back(element);
          return EnumerationCallbackResult::CONTINUE;
       },
       nested);
}

// A container of plain values, the common case, is decided without allocation.
static bool HoldsNoContainer(const OVSL_Value *value)
{
   if (value->isHashMap())
   {
      bool none = true;
      value->getValueAsHashMap()->forEach(
          [](const wchar_t *, OVSL_Value *element, void *context)
          {
             if (!element->isArray() && !element->isHashMap())
                return EnumerationCallbackResult::CONTINUE;
             *static_cast<bool *>(context) = false;
             // One nested container settles the answer, so the enumeration ends here.
             return EnumerationCallbackResult::STOP;
          },
          &none);
      return none;
   }
   const OVSL_Array *array = value->getValueAsArray();
   for (int i = 0; i < array->size(); i++)
   {
      const OVSL_Value *element = array->getByPosition(i);
      if (element->isArray() || element->isHashMap())
         return false;
   }
   return true;
}

// Walks the containers below the value without recursion, each one once,
// so deep or widely shared nesting costs neither stack nor repeated work.
static bool Reaches(const OVSL_Value *value, const void *target)
{
   if (ContainerOf(value) == target)
      return true;
   // Leaves before the list and the set below are created.
   if (HoldsNoContainer(value))
      return false;
   std::vector<const OVSL_Value *> pending{value};
   std::unordered_set<const void *> visited;
   while (!pending.empty())
   {
      const OVSL_Value *current = pending.back();
      pending.pop_back();
      const void *container = ContainerOf(current);
      if (container == target)
         return true;
      // Without the visited set, 30 levels that each hold the next one twice would be walked along
      // about a billion paths; with it each container is expanded once.
      if (visited.insert(container).second)
         CollectNestedContainers(current, &pending);
   }
   return false;
}

namespace
{
// A container copy being filled from its source: an array by position, or
// a hash map's entries taken in the map's order.
struct CopyFrame
{
   // Null when the source is a hash map; count() and the copy loop choose by this.
   const OVSL_Array *array;
   // Keys and values are borrowed from the source map, which must stay unchanged while the frame
   // is open.
   std::vector<std::pair<const wchar_t *, OVSL_Value *>> entries;
   OVSL_Value *target;
   int position = 0;

   int count() const { return (array != nullptr) ? array->size() : static_cast<int>(entries.size()); }
};
} // namespace

static EnumerationCallbackResult CollectEntry(const wchar_t *key, OVSL_Value *value, void *context)
{
   static_cast<CopyFrame *>(context)->entries.emplace_back(key, value);
   return EnumerationCallbackResult::CONTINUE;
}

static void OpenFrame(std::vector<CopyFrame> *stack, const OVSL_Value *source, OVSL_Value *target)
{
   stack->emplace_back();
   CopyFrame &frame = stack->back();
   // Relies on getValueAsArray giving null for a hash map.
   frame.array = source->getValueAsArray();
   frame.target = target;
   if (source->isHashMap())
      source->getValueAsHashMap()->forEach(CollectEntry, &frame);
}

static OVSL_Value *NewEmptyContainer(OVSL_ValueManager *vm, const OVSL_Value *like)
{
   return like->isArray() ? vm->createValue(new OVSL_Array(vm)) : vm->createValue(new OVSL_HashMap(vm));
}

// Copies every container of the graph once, without recursion: a container
// that the source shares between several places is shared by the copy too.
static OVSL_Value *DeepCopy(OVSL_ValueManager *vm, const OVSL_Value *value)
{
   OVSL_Value *root = NewEmptyContainer(vm, value);
   // The starting container is entered before the walk, so any further reference to it resolves to
   // the root copy.
   std::unordered_map<const void *, OVSL_Value *> copies{{ContainerOf(value), root}};
   std::vector<CopyFrame> stack;
   OpenFrame(&stack, value, root);
   while (!stack.empty())
   {
      CopyFrame &frame = stack.back();
      if (frame.position == frame.count())
      {
         stack.pop_back();
         continue;
      }
      // Advanced before a nested container is opened, so that this frame resumes with the next
      // element.
      int position = frame.position++;
      const OVSL_Value *element = (frame.array != nullptr) ? frame.array->getByPosition(position) : frame.entries[position].second;
      const void *container = ContainerOf(element);
      OVSL_Value *copy;
      bool fill = false;
      if (container == nullptr)
      {
         copy = vm->createValue(element);
      }
      else if (copies.count(container) > 0)
      {
         // A second handle to the copy made earlier. For [A, A] the first A is copied and filled,
         // and the second only refers to that copy. The cast selects the same const overload as
         // for plain values.
         copy = vm->createValue(static_cast<const OVSL_Value *>(copies[container]));
      }
      else
      {
         copy = NewEmptyContainer(vm, element);
         copies[container] = copy;
         fill = true;
      }
      // The index is taken from the source rather than counted, so an element at index 10 lands at
      // index 10 even if it is the first one.
      if (frame.array != nullptr)
         frame.target->getValueAsArray()->set(frame.array->getIndexByPosition(position), copy);
      else
         frame.target->getValueAsHashMap()->set(frame.entries[position].first, copy);
      // Must come last: opening a frame can reallocate the stack and leave the frame reference
      // dangling. The copy is already stored in its parent and is filled through the same handle.
      if (fill)
         OpenFrame(&stack, element, copy);
   }
   return root;
}

static void MarkNested(OVSL_Value *value)
{
   if (value->isArray())
      value->getValueAsArray()->markNested();
   else if (value->isHashMap())
      value->getValueAsHashMap()->markNested();
}

OVSL_Value *OVSLPrepareContainerStore(OVSL_ValueManager *vm, OVSL_Value *value, const void *container, bool containerIsNested)
{
   const void *stored = ContainerOf(value);
   // Storing a container into itself is caught by the first comparison. Beyond that, only a
   // container that already sits inside another can be reached from the value, so the search is
   // skipped for the rest. For example, with b = [a], storing b into a finds a inside b and stores
   // a copy of b.
   if (stored != nullptr && (stored == container || (containerIsNested && Reaches(value, container))))
   {
      OVSL_Value *copy = DeepCopy(vm, value);
      // Released only after copying, which still reads from it.
      vm->releaseValue(value);
      value = copy;
   }
   // Marks whichever container is really stored, copy or original; the shortcut above depends on
   // this mark.
   MarkNested(value);
   return value;
}
