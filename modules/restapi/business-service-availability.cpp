// A business service's uptime over a period, with the tickets its checks
// opened in that period when the client asks for them. Only business
// services record downtime; their prototypes have none.
#include "assets.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-business-service-history.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>

#include <ovjson.h>

#include <ctime>

namespace
{
// The query parameter's time, or the fallback when it is absent; false
// with the 400 body for a time outside the stored range.
bool ReadPeriodBound(Context *context, const char *name, int64_t fallback, const char *invalidReason, int64_t *bound)
{
   if (context->getQueryParameter(name) == nullptr)
   {
      *bound = fallback;
      return true;
   }
   *bound = context->getQueryParameterAsTime(name, -1);
   if ((*bound >= 0) && (static_cast<uint64_t>(*bound) <= LATEST_SERVICE_HISTORY_TIME))
      return true;
   context->setErrorResponse(invalidReason);
   return false;
}
} // namespace

int H_ObjectAvailability(Context *context)
{
   int status;
   std::shared_ptr<NetObj> service = GetObjectForRequest(context, 0, 0, &status);
   if (service == nullptr)
      return status;
   if (service->getObjectClass() != OBJECT_BUSINESSSERVICE)
      return 404;
   if (!service->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ))
   {
      context->writeAuditLog(L"OBJECTS", false, service->getId(), L"Access denied on reading business service uptime");
      return 403;
   }

   int64_t from, to;
   if (!ReadPeriodBound(context, "from", 0, "Invalid \"from\" parameter", &from) ||
       !ReadPeriodBound(context, "to", time(nullptr), "Invalid \"to\" parameter", &to))
      return 400;
   if (to < from)
   {
      context->setErrorResponse("\"to\" must not be earlier than \"from\"");
      return 400;
   }

   double uptime = GetServiceUptime(service->getId(), static_cast<uint64_t>(from), static_cast<uint64_t>(to));
   if (uptime < 0)
      return 500;
   json_t *answer = json_object();
   json_object_set_new(answer, "uptime", json_real(uptime));
   json_object_set_new(answer, "from", json_timestamp_or_null(from));
   json_object_set_new(answer, "to", json_timestamp_or_null(to));
   if (context->getQueryParameterAsBoolean("includeTickets", false))
   {
      json_t *tickets = GetServiceTicketsAsJson(service->getId(), static_cast<uint64_t>(from), static_cast<uint64_t>(to));
      if (tickets == nullptr)
      {
         json_decref(answer);
         return 500;
      }
      json_object_set_new(answer, "tickets", tickets);
   }
   return AnswerWithDocument(context, answer, 200);
}
