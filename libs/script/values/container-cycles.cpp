// Cycle check for stores into containers, and the deep copy that breaks one.
#include "container-cycles.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "value-copy.h"
#include <unordered_set>
#include <vector>

// Decides, before a value is stored in a container, whether the store would close a loop, and
// swaps in a deep copy if so. OVSLPrepareContainerStore compares identities first and starts the
// search through Reaches only for a container already marked nested. The search works on the
// addresses of the containers, not on the values that hold them, since several values can share
// one container.
static const void *ContainerOf(const OVSL_Value *value)
{
   if (value->isArray())
      return value->getValueAsArray();
   if (value->isHashMap())
      return value->getValueAsHashMap();
   return nullptr;
}

// Adds only the direct children, repeats included; the caller filters those. The value must be an
// array or a hash map.
static void CollectNestedContainers(const OVSL_Value *value, std::vector<const OVSL_Value *> *nested)
{
   if (value->isArray())
   {
      const OVSL_Array *array = value->getValueAsArray();
      for (int i = 0; i < array->size(); i++)
      {
         if (array->isContainerAt(i))
            nested->push_back(array->getByPosition(i));
      }
      return;
   }
   value->getValueAsHashMap()->forEachCell(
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
      value->getValueAsHashMap()->forEachCell(
          [](const wchar_t *, OVSL_Value *element, void *context)
          {
             if (!element->isArray() && !element->isHashMap())
                return EnumerationCallbackResult::CONTINUE;
             *static_cast<bool *>(context) = false;
             // One nested container settles the answer, so the rest of the map is not visited.
             return EnumerationCallbackResult::STOP;
          },
          &none);
      return none;
   }
   const OVSL_Array *array = value->getValueAsArray();
   for (int i = 0; i < array->size(); i++)
   {
      if (array->isContainerAt(i))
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
      // Without the visited set, 30 arrays that each hold the next one twice would be expanded
      // along about a billion paths; with it each is expanded once.
      if (visited.insert(container).second)
         CollectNestedContainers(current, &pending);
   }
   return false;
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
   // Storing an array into itself meets the first test even when it was never nested. A plain
   // value has a null address and skips both.
   if (stored != nullptr && (stored == container || (containerIsNested && Reaches(value, container))))
   {
      // The copy is made before the release, which may drop the last reference to the original.
      OVSL_Value *copy = OVSLDetachedCopy(vm, value);
      vm->releaseValue(value);
      value = copy;
   }
   // Marks whichever value is really stored, the copy included, so that later stores into it run
   // the full search.
   MarkNested(value);
   return value;
}
