// A cloud domain's status poll: the state of each direct resource as the
// connector reports it.
#include "ovcore-classes-cloud-connector.h"
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-resource.h"

#include <ovlog.h>
#include <ovsrvflags.h>

#include <jansson.h>

// Asks the domain's cloud connector for the state of each child resource and reports failures and
// changes to the poller. When beginPoll refuses, the method returns at once without endPoll; each
// later exit calls endPoll with the same state and start time. Without a connector the poll still
// runs to its closing steps and queries nothing.
static const wchar_t *const CLOUD_STATUS_POLL_TAG = L"poll.status";

void CloudDomain::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = statusPollState();
   int64_t startTime;
   if (!beginPoll(state, poller, session, requestId, &startTime))
      return;
   OpenCloudStatusPoll(*this, poller, L"cloud domain");

   SharedString connectorName = getConnectorName();
   CloudConnectorInterface *connector = FindCloudConnector(connectorName);
   // An empty connector name is passed over silently; the warning is for a name that no registered
   // connector has.
   if ((connector == nullptr) && !connectorName.isEmpty())
   {
      sendPollerMsg(L"\x7Fw   Cloud connector \"%ls\" not found\r\n", connectorName.cstr());
      ovlog_debug_tag(CLOUD_STATUS_POLL_TAG, 5, L"Cloud connector \"%ls\" not found for cloud domain \"%ls\" [%u]", connectorName.cstr(),
                      name, id);
   }
   if (connector != nullptr)
   {
      // One reference serves all the queries and belongs to this poll, so the shutdown exit and
      // the normal end each release it.
      json_t *credentials = copyCredentials();
      std::unique_ptr<SharedObjectArray<NetObj>> resources(getChildren(OBJECT_RESOURCE));
      ovlog_debug_tag(CLOUD_STATUS_POLL_TAG, 6, L"CloudDomain::statusPoll(%ls [%u]): querying state for %d resources", name, id,
                      resources->size());
      for (const std::shared_ptr<NetObj> &object : *resources)
      {
         // Tested before each resource, so a shutdown waits for no more than the query in
         // progress.
         if (IsServerFlagSet(AF_SHUTDOWN))
         {
            json_decref(credentials);
            endPoll(state, startTime);
            return;
         }
         auto &resource = static_cast<Resource &>(*object);
         int16_t resourceState;
         char providerState[256];
         Resource::StateQuery query = resource.queryState(connector, credentials, &resourceState, providerState);
         // A failed query does not end the loop. resourceState and providerState start out unset
         // and are read only for CHANGED.
         if (query == Resource::StateQuery::FAILED)
         {
            sendPollerMsg(L"\x7Fw   Failed to query state for resource \"%ls\"\r\n", resource.getName());
            ovlog_debug_tag(CLOUD_STATUS_POLL_TAG, 5, L"Failed to query state for resource \"%ls\" [%u]", resource.getName(),
                            resource.getId());
         }
         else if (query == Resource::StateQuery::CHANGED)
         {
            sendPollerMsg(L"   Resource \"%ls\" state changed to %d (%hs)\r\n", resource.getName(), resourceState, providerState);
         }
      }
      json_decref(credentials);
   }

   CloseCloudStatusPoll(*this, poller, L"cloud domain", L"Cloud domain");
   endPoll(state, startTime);
   ovlog_debug_tag(CLOUD_STATUS_POLL_TAG, 5, L"Finished status poll of cloud domain \"%ls\" [%u]", name, id);
}
