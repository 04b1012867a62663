// A cloud resource's status poll: its state as the owner domain's connector
// reports it.
#include "ovcore-classes-cloud-connector.h"
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-resource.h"
#include "ovcore-events.h"
#include "ovcore-objects-poller-info.h"

#include <ovlog.h>

#include <jansson.h>

static const wchar_t *const RESOURCE_STATUS_POLL_TAG = L"poll.status";

void OpenCloudStatusPoll(NetObj &object, PollerInfo *poller, const wchar_t *kind)
{
   object.sendPollerMsg(L"Starting status poll of %ls %ls\r\n", kind, object.getName());
   ovlog_debug_tag(RESOURCE_STATUS_POLL_TAG, 5, L"Starting status poll of %ls \"%ls\" [%u]", kind, object.getName(), object.getId());
   poller->setStatus(L"query state");
}

void CloseCloudStatusPoll(NetObj &object, PollerInfo *poller, const wchar_t *kind, const wchar_t *title)
{
   object.calculateCompoundStatus(true);
   poller->setStatus(L"hook");
   object.executeHookScript(L"StatusPoll");
   object.sendPollerMsg(L"Finished status poll of %ls %ls\r\n", kind, object.getName());
   object.sendPollerMsg(L"%ls status after poll is %ls\r\n", title, GetStatusAsText(object.getStatus(), true));
}

void Resource::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = statusPollState();
   int64_t startTime;
   if (!beginPoll(state, poller, session, requestId, &startTime))
      return;
   OpenCloudStatusPoll(*this, poller, L"resource");

   std::shared_ptr<CloudDomain> domain = getOwnerDomain();
   SharedString connectorName = (domain != nullptr) ? domain->getConnectorName() : SharedString();
   CloudConnectorInterface *connector = (domain != nullptr) ? FindCloudConnector(connectorName) : nullptr;
   if (domain == nullptr)
   {
      sendPollerMsg(L"\x7Fw   Owner cloud domain not available\r\n");
      ovlog_debug_tag(RESOURCE_STATUS_POLL_TAG, 5, L"Owner cloud domain not available for resource \"%ls\" [%u]", name, id);
   }
   else if (connector == nullptr)
   {
      sendPollerMsg(L"\x7Fw   Cloud connector \"%ls\" not found\r\n", connectorName.cstr());
   }
   else
   {
      json_t *credentials = domain->copyCredentials();
      int16_t resourceState;
      char providerState[256];
      StateQuery query = queryState(connector, credentials, &resourceState, providerState);
      json_decref(credentials);
      if (query == StateQuery::FAILED)
      {
         sendPollerMsg(L"\x7Fw   Failed to query resource state\r\n");
         ovlog_debug_tag(RESOURCE_STATUS_POLL_TAG, 5, L"Failed to query state for resource \"%ls\" [%u]", name, id);
      }
      else if (query == StateQuery::UNCHANGED)
      {
         sendPollerMsg(L"   Resource state is unchanged (%d, %hs)\r\n", resourceState, providerState);
      }
      else
      {
         sendPollerMsg(L"   Resource state changed to %d (%hs)\r\n", resourceState, providerState);
      }
   }

   CloseCloudStatusPoll(*this, poller, L"resource", L"Resource");
   endPoll(state, startTime);
   ovlog_debug_tag(RESOURCE_STATUS_POLL_TAG, 5, L"Finished status poll of resource \"%ls\" [%u]", name, id);
}
