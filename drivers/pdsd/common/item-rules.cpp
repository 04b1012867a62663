// The objects that steer one item's value, each through the cached rules:
// the template the item comes from, its owner and its related object.
#include "ovpdsd-attribute-rules.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>

uint32_t ResolveItemTemplateId(const DCItem &item, const NetObj &owner)
{
   uint32_t templateId = item.getTemplateId();
   if (templateId != owner.getId())
      return templateId;
   std::shared_ptr<DataCollectionOwner> dataCollectionOwner = item.getOwner();
   if (dataCollectionOwner == nullptr)
      return 0;
   std::shared_ptr<DCObject> prototype = dataCollectionOwner->getDCObjectById(item.getTemplateItemId(), 0, true);
   return (prototype != nullptr) ? prototype->getTemplateId() : 0;
}

namespace
{
bool AddPart(AttributeRuleCache &cache, const NetObj &object, IgnoredBy source, ItemAttributeRules *result)
{
   std::shared_ptr<const ObjectAttributeRules> rules = cache.rulesFor(object);
   if (rules->ignore)
   {
      result->ignoredBy = source;
      result->ignoringObjectName = object.getName();
      return false;
   }
   result->parts[result->partCount++] = std::move(rules);
   return true;
}
} // namespace

ItemAttributeRules CollectItemRules(AttributeRuleCache &cache, const DCItem &item, const NetObj &owner, bool useTemplate)
{
   ItemAttributeRules result;
   if (useTemplate)
   {
      uint32_t templateId = ResolveItemTemplateId(item, owner);
      std::shared_ptr<NetObj> templateObject = (templateId != 0) ? FindObjectById(templateId, OBJECT_TEMPLATE) : nullptr;
      if ((templateObject != nullptr) && !AddPart(cache, *templateObject, IgnoredBy::TEMPLATE, &result))
         return result;
   }
   if (!AddPart(cache, owner, IgnoredBy::OWNER, &result))
      return result;
   uint32_t relatedId = item.getRelatedObject();
   result.relatedObject = (relatedId != 0) ? FindObjectById(relatedId, -1) : nullptr;
   if (result.relatedObject != nullptr)
      AddPart(cache, *result.relatedObject, IgnoredBy::RELATED, &result);
   return result;
}
