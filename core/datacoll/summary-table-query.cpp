// A summary table run over the targets below an object: the rights and the
// base object's class checked, each readable target that passes the node
// filter adding its rows.
#include "ovcore-objects-access-rights.h"
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"

#include <ovrcc.h>
#include <ovtable.h>

// The classes whose descendants a summary may cover.
static bool IsSummaryBase(int objectClass)
{
   // Matched by exact class value, so a new container-like class must be added here before a
   // summary can start from it.
   static const int BASE_CLASSES[] = {OBJECT_CONTAINER,  OBJECT_COLLECTOR,   OBJECT_FACILITY, OBJECT_POWERDOMAIN, OBJECT_COOLINGZONE,
                                      OBJECT_ROOM,       OBJECT_CLUSTER,     OBJECT_SERVICEROOT, OBJECT_SUBNET,    OBJECT_ZONE,
                                      OBJECT_RACK,       OBJECT_NETWORK,     OBJECT_WIRELESSDOMAIN};
   for (int baseClass : BASE_CLASSES)
   {
      if (baseClass == objectClass)
         return true;
   }
   return false;
}

// The null test must come first, as the later ones use the object. Rights come before the class,
// so a user who may not read the object gets RCC_ACCESS_DENIED whatever its class. An ad hoc table
// has no stored access list, so tableId is ignored for it.
static uint32_t CheckBase(const std::shared_ptr<NetObj> &base, uint32_t tableId, bool adHoc, uint32_t userId)
{
   if (base == nullptr)
      return RCC_INVALID_OBJECT_ID;
   if (!base->checkAccessRights(userId, ACCESS_READ) || (!adHoc && !CheckSummaryTableAccess(tableId, userId)))
      return RCC_ACCESS_DENIED;
   if (!IsSummaryBase(base->getObjectClass()))
      return RCC_INCOMPATIBLE_OPERATION;
   return RCC_SUCCESS;
}

static void FillResult(SummaryTable *definition, const NetObj &base, Table *result, uint32_t userId)
{
   std::unique_ptr<SharedObjectArray<NetObj>> descendants(base.getAllChildren(true));
   for (int i = 0; i < descendants->size(); i++)
   {
      std::shared_ptr<NetObj> object = descendants->getShared(i);
      // Read access to the base does not cover what lies below it, so each target is checked by
      // itself and unreadable ones are skipped silently.
      if (!object->isDataCollectionTarget() || !object->checkAccessRights(userId, ACCESS_READ))
         continue;
      // The static cast relies on the isDataCollectionTarget test above.
      auto target = std::static_pointer_cast<DataCollectionTarget>(object);
      if (definition->filter(target))
         target->getDciValuesSummary(definition, result, userId);
   }
}

// The caller receives the result table and keeps ownership of adHoc. When no target qualifies, the
// result has its columns but no rows.
Table *QuerySummaryTable(uint32_t tableId, SummaryTable *adHoc, uint32_t baseObjectId, uint32_t userId, uint32_t *rcc)
{
   std::shared_ptr<NetObj> base = FindObjectById(baseObjectId);
   uint32_t check = CheckBase(base, tableId, adHoc != nullptr, userId);
   if (check != RCC_SUCCESS)
   {
      *rcc = check;
      return nullptr;
   }
   // Holds a stored definition until the query is done and stays empty for an ad hoc one.
   std::unique_ptr<SummaryTable> loaded;
   if (adHoc == nullptr)
   {
      loaded.reset(SummaryTable::loadFromDB(tableId, rcc));
      // loadFromDB has already set rcc.
      if (loaded == nullptr)
         return nullptr;
   }
   SummaryTable *definition = (adHoc != nullptr) ? adHoc : loaded.get();
   Table *result = definition->createEmptyResultTable();
   FillResult(definition, *base, result, userId);
   return result;
}
