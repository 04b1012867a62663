// Ad-hoc metric, list and table reads that a client asks of a target: the
// right the origin needs, the source, and the client code of the result.
#include "ovcore-objects-access-rights.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

#include <ovrcc.h>
#include <ovstrlist.h>

// The one translation of collection results into client result codes.
uint32_t ClientResultCodeOf(DataCollectionError rc)
{
   switch (rc)
   {
      case DCE_SUCCESS:
         return RCC_SUCCESS;
      case DCE_COMM_ERROR:
         return RCC_COMM_FAILURE;
      case DCE_NOT_SUPPORTED:
         return RCC_NOT_SUPPORTED;
      case DCE_NO_SUCH_INSTANCE:
         return RCC_NO_SUCH_INSTANCE;
      case DCE_COLLECTION_ERROR:
         return RCC_AGENT_ERROR;
      case DCE_ACCESS_DENIED:
         return RCC_ACCESS_DENIED;
      case DCE_INVALID_DATA:
         return RCC_DCI_VALUE_INVALID;
      default:
         return RCC_AI_REQUEST_FAILED; // the protocol's number 10 for a read that gave nothing usable
   }
}

static uint64_t RequiredRight(int origin)
{
   return (origin == DCI_ORIGIN_SCRIPT) ? ACCESS_MODIFY : ACCESS_READ;
}

uint32_t DataCollectionTarget::getMetricForClient(int origin, uint32_t userId, const wchar_t *name, wchar_t *buffer, size_t size)
{
   if ((origin != DCI_ORIGIN_INTERNAL) && (origin != DCI_ORIGIN_WEB_SERVICE) && (origin != DCI_ORIGIN_SCRIPT) &&
       (origin != DCI_ORIGIN_TRAFFIC_OBSERVER))
      return RCC_INCOMPATIBLE_OPERATION;
   if (!checkAccessRights(userId, RequiredRight(origin)))
      return RCC_ACCESS_DENIED;
   switch (origin)
   {
      case DCI_ORIGIN_INTERNAL:
         return ClientResultCodeOf(getInternalMetric(name, buffer, size));
      case DCI_ORIGIN_WEB_SERVICE:
         return ClientResultCodeOf(getMetricFromWebService(name, buffer, size));
      case DCI_ORIGIN_SCRIPT:
         return ClientResultCodeOf(getMetricFromScript(name, buffer, size, this, nullptr));
      default:
         // Traffic observation: the observer's own, or the one of the
         // observation point a node hosts.
         if ((getObjectClass() == OBJECT_NODE) || (getObjectClass() == OBJECT_TRAFFICOBSERVER))
            return ClientResultCodeOf(getMetricFromOwnSource(origin, name, buffer, size));
         return RCC_NOT_SUPPORTED;
   }
}

uint32_t DataCollectionTarget::getListForClient(int origin, uint32_t userId, const wchar_t *name, StringList **list)
{
   *list = nullptr;
   if (origin != DCI_ORIGIN_WEB_SERVICE)
      return RCC_INCOMPATIBLE_OPERATION;
   if (!checkAccessRights(userId, ACCESS_READ))
      return RCC_ACCESS_DENIED;
   return ClientResultCodeOf(getListFromWebService(name, list));
}

uint32_t DataCollectionTarget::getTableForClient(int origin, uint32_t userId, const wchar_t *name, std::shared_ptr<Table> *table)
{
   if ((origin != DCI_ORIGIN_INTERNAL) && (origin != DCI_ORIGIN_SCRIPT) && (origin != DCI_ORIGIN_TRAFFIC_OBSERVER))
      return RCC_INCOMPATIBLE_OPERATION;
   if (!checkAccessRights(userId, RequiredRight(origin)))
      return RCC_ACCESS_DENIED;
   switch (origin)
   {
      case DCI_ORIGIN_INTERNAL:
         return ClientResultCodeOf(getInternalTable(name, table));
      case DCI_ORIGIN_SCRIPT:
         return ClientResultCodeOf(getTableFromScript(name, table, this, nullptr));
      default:
         if (getObjectClass() == OBJECT_NODE)
            return ClientResultCodeOf(getTableFromOwnSource(origin, name, table));
         return RCC_NOT_SUPPORTED;
   }
}
