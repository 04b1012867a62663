// An access point's configuration poll (hook script, templates, containers and assets; the domain's
// poll refreshes the rest), its instance lists, and its WLANLink metrics through the bridge.
#include "ovcore-classes-accesspoint.h"

#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-objects-poller-info.h"

#include <ovagent.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovtime.h>

// The domain's configuration poll refreshes what the controller knows, so
// this one asks no controller.
void AccessPoint::configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = configurationPollState();
   int64_t startTime;
   // When beginPoll refuses, the method leaves without endPoll. Once it has accepted, the code
   // must reach endPoll below, which gets the same state and the start time filled in here.
   if (!beginPoll(state, poller, session, requestId, &startTime))
      return;
   ovlog_debug_tag(L"poll.conf", 5, L"Starting configuration poll of access point %ls (ID: %d), m_flags: %d", name, id, m_flags);

   poller->setStatus(L"hook");
   // The hook runs before templates and containers are applied, so what the script changes on the
   // object is in place by then.
   executeHookScript(L"ConfigurationPoll");

   poller->setStatus(L"autobind");
   // Both automatic steps are off unless configured, as the default passed for each is false.
   if (ConfigReadBoolean(L"Objects.AccessPoints.TemplateAutoApply", false))
      applyTemplates();
   if (ConfigReadBoolean(L"Objects.AccessPoints.ContainerAutoBind", false))
      updateContainerMembership();

   sendPollerMsg(L"Finished configuration poll of access point %ls\r\n", name);
   updateAssets();
   {
      // The flags change only after the poll's work is done. The block ends the lock before
      // endPoll is called.
      LockGuard guard(m_mutex);
      m_runtimeFlags &= ~ODF_NEW_OBJECT;
      m_runtimeFlags |= ODF_CONFIGURATION_POLL_PASSED;
   }
   endPoll(state, startTime);
   ovlog_debug_tag(L"poll.conf", 5, L"Finished configuration poll of access point %ls (ID: %d)", name, id);
}

StringMap *AccessPoint::getInstanceList(DCObject *prototype)
{
   switch (prototype->getInstanceDiscoveryMethod())
   {
      case IDM_SCRIPT:
      case IDM_WEB_SERVICE:
      case IDM_INTERNAL_TABLE:
         // The three methods above share one path, while any other gets nullptr and not an empty
         // map.
         return getInstanceListFromSourceNodeOrSelf(prototype);
      default:
         return nullptr;
   }
}

DataCollectionError AccessPoint::getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size)
{
   // The base class answers first. Only DCE_NOT_SUPPORTED lets the name go on to the WLANLink
   // test; any other result, errors included, is returned as it is.
   DataCollectionError result = DataCollectionTarget::getInternalMetric(name, buffer, size);
   if ((result != DCE_NOT_SUPPORTED) || !MatchStringW(L"WLANLink(*)", name, false))
      return result;

   // Holds the domain until the method returns, because the bridge call below is given a bare
   // pointer to it.
   std::shared_ptr<WirelessDomain> domain;
   WirelessControllerBridge *bridge = getDomainBridge(&domain);
   wchar_t bridgeMetric[256];
   // The metric's first argument becomes the bridge's metric name: WLANLink(abc) asks the bridge
   // for abc. Without a domain, a bridge or a readable argument the metric counts as not
   // supported.
   if ((bridge == nullptr) || !AgentGetMetricArgW(name, 1, bridgeMetric, 256))
      return DCE_NOT_SUPPORTED;
   // A local copy keeps the text behind cstr() valid during the call. The getters lock one by one,
   // so m_mutex is not held while the bridge works.
   SharedString serial = getSerialNumber();
   return static_cast<DataCollectionError>(bridge->getAccessPointMetric(domain.get(), getIndex(), getMacAddress(), getPrimaryIpAddress(),
                                                                        serial.cstr(), bridgeMetric, buffer, size));
}
