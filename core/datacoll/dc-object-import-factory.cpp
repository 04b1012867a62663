// The item of the kind an export's element stands for, made from its
// definition: the owner's import names the kind by the element's tag.
#include "ovcore-datacoll-item-import.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"

DCObject *CreateDCObjectFromImport(int type, ConfigEntry *config, const std::shared_ptr<DataCollectionOwner> &owner, bool scriptsInV5Syntax,
                                   ImportContext *context)
{
   switch (type)
   {
      case DCO_TYPE_ITEM:
         return new DCItem(config, owner, scriptsInV5Syntax, context);
      case DCO_TYPE_TABLE:
         return new DCTable(config, owner, scriptsInV5Syntax, context);
      default:
         return nullptr;
   }
}

DCObject *CreateDCObjectFromImport(int type, json_t *json, const std::shared_ptr<DataCollectionOwner> &owner, ImportContext *context)
{
   switch (type)
   {
      case DCO_TYPE_ITEM:
         return new DCItem(json, owner, context);
      case DCO_TYPE_TABLE:
         return new DCTable(json, owner, context);
      default:
         return nullptr;
   }
}
