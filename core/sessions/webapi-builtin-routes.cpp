// The core's own web API routes: their registration, the description of the
// API at the root and the high-availability status, both served on a
// standby node and without a token so that load balancers can ask them.
#include "webapi-builtin-routes.h"

#include "ovcore-kernel-ha.h"
#include "ovcore-sessions-webapi.h"
#include "../kernel/ha-lease.h"

#include <ovjson.h>
#include <ovsrvflags.h>
#include <ovversion.h>

#include <jansson.h>

#include <mutex>

namespace
{
// Uses up the caller's reference to the body, which must not be touched afterwards. Releasing it
// here is possible because setJsonResponse has already turned it into text. The status is handed
// back so that a handler can end with this call.
int JsonAnswer(Context *context, json_t *body, int status)
{
   context->setJsonResponse(body);
   json_decref(body);
   return status;
}

// STANDBY has no case of its own and shares the default, so a state added later would also be
// reported as "standby".
const char *LeaseRoleName(HALeaseState state)
{
   switch (state)
   {
   case HALeaseState::ACTIVE:
      return "active";
   case HALeaseState::FENCED:
      return "fenced";
   case HALeaseState::STOPPED:
      return "stopped";
   default:
      return "standby";
   }
}

// Returns a new reference, which the caller's json_object_set_new takes over. With the feed
// disabled the object holds just "enabled": false and no counters.
json_t *DataFeedStatus()
{
   HADataFeedStatistics statistics;
   HAChannelGetDataFeedStatistics(&statistics);
   json_t *feed = json_object();
   json_object_set_new(feed, "enabled", json_boolean(statistics.enabled));
   if (statistics.enabled)
   {
      json_object_set_new(feed, "valuesSent", json_integer(static_cast<json_int_t>(statistics.valuesSent)));
      json_object_set_new(feed, "valuesDropped", json_integer(static_cast<json_int_t>(statistics.valuesDropped)));
      json_object_set_new(feed, "valuesApplied", json_integer(static_cast<json_int_t>(statistics.valuesApplied)));
      json_object_set_new(feed, "valuesDiscarded", json_integer(static_cast<json_int_t>(statistics.valuesDiscarded)));
   }
   return feed;
}

// Adds to a body the caller keeps. Role, term, holder and remaining validity all come from a
// single getStatus call, so they are not pieced together from separate queries.
void AddLeaseStatus(json_t *body, const HALeaseManager &manager)
{
   HALeaseStatus status;
   manager.getStatus(&status);
   json_object_set_new(body, "role", json_string(LeaseRoleName(status.state)));
   json_object_set_new(body, "term", json_integer(status.term));
   json_object_set_new(body, "activeNode", json_string_w(status.holderName));
   json_object_set_new(body, "activeNodeAddress", json_string_w(status.holderAddress));
   json_object_set_new(body, "leaseRemainingValidity", json_integer(status.remainingValidity));
   // The watermark and the warm state are reported for a standby alone; for the other roles both
   // keys are absent, not null.
   if (status.state == HALeaseState::STANDBY)
   {
      json_object_set_new(body, "appliedWatermark", json_integer(static_cast<json_int_t>(HAChannelGetAppliedWatermark())));
      json_object_set_new(body, "warmStateConsistent", json_boolean(!HAIsWarmStateInconsistent()));
   }
   json_object_set_new(body, "dataCollectionFeed", DataFeedStatus());
}
} // namespace

int GetRootDescription(Context *context)
{
   json_t *body = json_object();
   json_object_set_new(body, "description", json_string("Orvane web service API"));
   json_object_set_new(body, "version", json_string(ORVANE_VERSION_STRING_A));
   json_object_set_new(body, "build", json_string(ORVANE_BUILD_TAG_A));
   json_object_set_new(body, "apiVersion", json_integer(1));
   return JsonAnswer(context, body, 200);
}

// Answers 200 even while the server is still starting, so a load balancer has to read "ready" and
// "role" from the body and not judge by the status code.
int GetHAStatus(Context *context)
{
   // Read once, so that "ready" and the role derived from it below cannot disagree within one
   // answer.
   bool ready = IsServerFlagSet(AF_SERVER_INITIALIZED);
   json_t *body = json_object();
   json_object_set_new(body, "clusterMode", json_boolean(HAIsClusterMode()));
   json_object_set_new(body, "ready", json_boolean(ready));
   // Without a lease manager there is no lease to report, and the role follows from readiness
   // alone: "active" once initialized, "starting" before.
   const HALeaseManager *manager = HAGetLeaseManager();
   if (manager != nullptr)
      AddLeaseStatus(body, *manager);
   else
      json_object_set_new(body, "role", json_string(ready ? "active" : "starting"));
   return JsonAnswer(context, body, 200);
}

void RegisterBuiltInRoutes()
{
   static std::once_flag registered;
   // A second call does nothing, even from another thread, which waits until a registration in
   // progress has finished.
   std::call_once(registered,
                  []
                  {
                     // The empty path is the root of the API.
                     RouteBuilder("").GET(GetRootDescription).auth(false).standby(true).build();
                     RouteBuilder("v1/ha/status").GET(GetHAStatus).auth(false).standby(true).build();
                     // Works without a token because it is the route that issues one, and caps the
                     // body since anyone can send it. Unlike the two routes above, it does not ask
                     // to be served on a standby.
                     RouteBuilder("v1/login").POST(PostLogin).auth(false).maxBodySize(WEBAPI_MAX_LOGIN_BODY_SIZE).build();
                     RouteBuilder("v1/logout").POST(PostLogout).build();
                  });
}
