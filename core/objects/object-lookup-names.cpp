// Finding objects by name: exactly, of a class, among templates or data collection targets, or by
// the most similar name when no object has it exactly.
#include "ovcore-objects-class-index.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "object-lookup-filters.h"

#include <ovtext.h>

static bool HasName(const NetObj &object, const wchar_t *name)
{
   return ov_wcsicmp(object.getName(), name) == 0;
}

std::shared_ptr<NetObj> FindObjectByName(const wchar_t *name, int objectClass)
{
   return ObjectIndexOfClass(objectClass).find([name, objectClass](NetObj *object)
                                               { return IsLiveOfClass(*object, objectClass) && HasName(*object, name); });
}

std::shared_ptr<NetObj> FindTemplateByName(const wchar_t *name)
{
   return FindObjectByName(name, OBJECT_TEMPLATE);
}

std::shared_ptr<NetObj> FindDataCollectionTargetByName(const wchar_t *name)
{
   return g_idxObjectById.find([name](NetObj *object)
                               { return !object->isDeleted() && object->isDataCollectionTarget() && HasName(*object, name); });
}

std::shared_ptr<NetObj> FindObjectByFuzzyName(const wchar_t *name, int objectClass)
{
   std::shared_ptr<NetObj> best;
   double bestSimilarity = 0.79999;
   // find stops the walk at the first exact match, which is then the answer.
   std::shared_ptr<NetObj> exact = ObjectIndexOfClass(objectClass).find(
       [&](NetObj *object)
       {
          if (!IsLiveOfClass(*object, objectClass))
             return false;
          double similarity = CalculateStringSimilarity(name, object->getName(), true);
          if (similarity == 1.0)
             return true;
          if (similarity > bestSimilarity)
          {
             bestSimilarity = similarity;
             best = std::static_pointer_cast<NetObj>(object->shared_from_this());
          }
          return false;
       });
   return (exact != nullptr) ? exact : best;
}
