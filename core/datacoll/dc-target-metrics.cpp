// Internal metrics and tables of a target: what server modules answer, the
// poll timings, and the few the target computes itself.
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-lookup.h"

#include <ovagent.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtable.h>
#include <ovtext.h>

// Metric requests pass through a chain in which the first answer other than "not supported" wins:
// server modules, then the pollable base class, then the names handled here. Table requests go to
// the modules alone. Arguments that point to another object are resolved by number or by name, and
// the statuses found this way share one decimal format. Once shutdown has begun no module is
// called, while metrics from the other two sources are still answered.
static constexpr size_t METRIC_ARGUMENT_SIZE = 256;
static constexpr size_t MIN_INTERNAL_METRIC_BUFFER = 64;

// A whole unsigned number in any base the prefix names; false otherwise.
static bool ParseObjectId(const wchar_t *text, uint32_t *id)
{
   wchar_t *end;
   *id = static_cast<uint32_t>(wcstoul(text, &end, 0));
   // For empty text wcstoul stops at the terminator too, so the first test is what rejects it.
   // "0x1F" gives 31 and "010" gives 8, while "12abc" leaves end at the "a" and fails.
   return (*text != 0) && (*end == 0);
}

static void PrintStatus(const NetObj &object, wchar_t *buffer, size_t size)
{
   swprintf(buffer, size, L"%d", object.getStatus());
}

std::shared_ptr<NetObj> DataCollectionTarget::objectFromParameter(const wchar_t *name) const
{
   wchar_t argument[METRIC_ARGUMENT_SIZE];
   AgentGetMetricArgW(name, 1, argument, METRIC_ARGUMENT_SIZE);
   uint32_t objectId;
   // Zero stands for a search by name in the loop below, so an argument of "0" is also compared
   // with the child names. Another number, such as "15", is compared with identifiers and does not
   // find a child that is named "15".
   if (!ParseObjectId(argument, &objectId))
      objectId = 0;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      if ((objectId == 0) ? !wcscasecmp(child->getName(), argument) : (child->getId() == objectId))
         return std::static_pointer_cast<NetObj>(child);
   }
   return nullptr;
}

// The condition the metric's first argument names by name or identifier.
static std::shared_ptr<NetObj> FindConditionFromParameter(const wchar_t *name)
{
   wchar_t argument[METRIC_ARGUMENT_SIZE];
   AgentGetMetricArgW(name, 1, argument, METRIC_ARGUMENT_SIZE);
   uint32_t conditionId;
   if (!ParseObjectId(argument, &conditionId))
      return FindObjectByName(argument, OBJECT_CONDITION);
   // A lookup by identifier can return an object of another class, so the class is checked here;
   // the lookup by name asks for conditions directly.
   std::shared_ptr<NetObj> object = FindObjectById(conditionId);
   return ((object != nullptr) && (object->getObjectClass() == OBJECT_CONDITION)) ? object : nullptr;
}

DataCollectionError DataCollectionTarget::getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size)
{
   if (size < MIN_INTERNAL_METRIC_BUFFER)
      return DCE_COLLECTION_ERROR;

   DataCollectionError rc = DCE_NOT_SUPPORTED;
   // The callback sets rc. A module's error ends the search just as a value does; "not supported"
   // passes the request on to the next module.
   if (!IsServerFlagSet(AF_SHUTDOWN) && ForEachModuleEntry(&OVMODULE::pfGetInternalMetric,
                                                           [&](const OVMODULE &module, auto handler)
                                                           {
                                                              ovlog_debug_tag(L"dc.collector", 5, L"Calling GetInternalMetric(\"%ls\") in module %ls",
                                                                              name, module.name);
                                                              rc = static_cast<DataCollectionError>(handler(this, name, buffer, size));
                                                              return rc != DCE_NOT_SUPPORTED;
                                                           }))
      return rc;

   rc = Pollable::getInternalMetric(name, buffer, size);
   if (rc != DCE_NOT_SUPPORTED)
      return rc;

   if (!wcscasecmp(name, L"Status"))
   {
      PrintStatus(*this, buffer, size);
      return DCE_SUCCESS;
   }
   if (!wcscasecmp(name, L"Dummy") || MatchStringW(L"Dummy(*)", name, false))
   {
      wcslcpy(buffer, L"0", size);
      return DCE_SUCCESS;
   }
   if (MatchStringW(L"ChildStatus(*)", name, false))
   {
      std::shared_ptr<NetObj> child = objectFromParameter(name);
      if (child == nullptr)
         return DCE_NOT_SUPPORTED;
      PrintStatus(*child, buffer, size);
      return DCE_SUCCESS;
   }
   if (MatchStringW(L"ConditionStatus(*)", name, false))
   {
      std::shared_ptr<NetObj> condition = FindConditionFromParameter(name);
      // A condition that does not accept this target through isTrustedObject looks the same to the
      // caller as a missing one.
      if ((condition == nullptr) || !condition->isTrustedObject(id))
         return DCE_NOT_SUPPORTED;
      PrintStatus(*condition, buffer, size);
      return DCE_SUCCESS;
   }
   return DCE_NOT_SUPPORTED;
}

DataCollectionError DataCollectionTarget::getInternalTable(const wchar_t *name, std::shared_ptr<Table> *result)
{
   DataCollectionError rc = DCE_NOT_SUPPORTED;
   if (IsServerFlagSet(AF_SHUTDOWN))
      return rc;
   ForEachModuleEntry(&OVMODULE::pfGetInternalTable,
                      [&](const OVMODULE &module, auto handler)
                      {
                         ovlog_debug_tag(L"dc.collector", 5, L"Calling GetInternalTable(\"%ls\") in module %ls", name, module.name);
                         Table *table = nullptr;
                         rc = static_cast<DataCollectionError>(handler(this, name, &table));
                         // On success the shared pointer takes over the table the module
                         // allocated; with other codes, whatever the module left in the pointer is
                         // deleted here.
                         if (rc == DCE_SUCCESS)
                            *result = std::shared_ptr<Table>(table);
                         else
                            delete table;
                         return rc != DCE_NOT_SUPPORTED;
                      });
   return rc;
}
