// Copying values between value managers.
#include "value-copy.h"
#include <ovsl-array.h>
#include <ovsl-hashmap.h>

namespace
{
OVSL_Value *Copy(OVSL_ValueManager *target, const OVSL_Value *source, bool detach);

OVSL_Value *RebuildArray(OVSL_ValueManager *target, const OVSL_Array *source, bool detach)
{
   auto array = new OVSL_Array(target);
   for (int i = 0; i < source->size(); i++)
      array->set(source->getIndexByPosition(i), Copy(target, source->getByPosition(i), detach));
   return target->createValue(array);
}

OVSL_Value *RebuildHashMap(OVSL_ValueManager *target, const OVSL_HashMap *source, bool detach)
{
   struct Context
   {
      OVSL_ValueManager *target;
      OVSL_HashMap *map;
      bool detach;
   } context = {target, new OVSL_HashMap(target), detach};
   source->forEach(
       [](const wchar_t *key, OVSL_Value *value, void *data)
       {
          auto context = static_cast<Context *>(data);
          context->map->set(key, Copy(context->target, value, context->detach));
          return EnumerationCallbackResult::CONTINUE;
       },
       &context);
   return target->createValue(context.map);
}

OVSL_Value *Copy(OVSL_ValueManager *target, const OVSL_Value *source, bool detach)
{
   const OVSL_Array *array = source->getValueAsArray();
   if (array != nullptr && (detach || array->getValueManager() != target))
      return RebuildArray(target, array, detach);
   const OVSL_HashMap *hashMap = source->getValueAsHashMap();
   if (hashMap != nullptr && (detach || hashMap->getValueManager() != target))
      return RebuildHashMap(target, hashMap, detach);
   return target->createValue(source);
}
} // namespace

OVSL_Value *OVSLCopyValueInto(OVSL_ValueManager *target, const OVSL_Value *source)
{
   return Copy(target, source, false);
}

OVSL_Value *OVSLDetachedCopy(OVSL_ValueManager *target, const OVSL_Value *source)
{
   return Copy(target, source, true);
}
