// A wireless domain's status poll: each managed access point's state asked of the domain's
// bridge, or of its controller over one SNMP transport per controller.
#include "poll-tags.h"

#include "ovcore-classes-wirelessdomain.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsnmp-transport.h>
#include <ovsrvflags.h>

#include <map>
#include <memory>


// The bridge itself comes from getBridgeInterface; the name passed in serves the messages. Without
// a bridge the access points are left unpolled and there is no fallback to the controllers.
void WirelessDomain::pollAccessPointsViaBridge(const String &bridgeName, const SharedObjectArray<AccessPoint> &accessPoints)
{
   sendPollerMsg(L"Reading access points status from bridge interface\r\n");
   WirelessControllerBridge *bridge = getBridgeInterface();
   if (bridge == nullptr)
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 6, L"WirelessDomain::statusPoll(%ls [%u]): cannot find bridge \"%ls\"", name, id, bridgeName.cstr());
      sendPollerMsg(L"\x7F"
                    L"e   Cannot find wireless controller bridge interface \"%ls\"\r\n",
                    bridgeName.cstr());
      return;
   }
   ovlog_debug_tag(STATUS_POLL_TAG, 6, L"WirelessDomain::statusPoll(%ls [%u]): poll started via bridge \"%ls\"", name, id, bridgeName.cstr());
   for (const std::shared_ptr<AccessPoint> &accessPoint : accessPoints)
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 5, L"WirelessDomain::statusPoll(%ls [%u]): requesting access point \"%ls\" [%u] status from bridge \"%ls\"",
                      name, id, accessPoint->getName(), accessPoint->getId(), bridgeName.cstr());
      // The two null arguments stand where pollAccessPointsViaControllers passes the controller
      // and its transport; that method in turn passes a null bridge.
      accessPoint->statusPollFromController(m_pollRequestor, m_pollRequestId, nullptr, nullptr, bridge);
      // Tested after each access point, so a shutdown waits for at most the request in progress.
      if (IsServerFlagSet(AF_SHUTDOWN))
         return;
   }
}

void WirelessDomain::pollAccessPointsViaControllers(const SharedObjectArray<AccessPoint> &accessPoints)
{
   sendPollerMsg(L"Reading access points status from controllers\r\n");
   // Keyed by controller id and local to the call: the transports are shared by the access points
   // of this poll and closed when it returns. With 30 access points on 2 reachable controllers, 2
   // transports are created, not 30.
   std::map<uint32_t, std::unique_ptr<SNMP_Transport>> transports;
   for (const std::shared_ptr<AccessPoint> &accessPoint : accessPoints)
   {
      // The id is the one recorded by the configuration poll. A controller that is gone gives
      // null, which costs this access point its poll but not the others.
      auto controller = std::static_pointer_cast<Node>(FindObjectById(accessPoint->getControllerId(), OBJECT_NODE));
      if (controller == nullptr)
      {
         ovlog_debug_tag(STATUS_POLL_TAG, 5, L"WirelessDomain::statusPoll(%ls [%u]): cannot find controller node for access point \"%ls\" [%u]",
                         name, id, accessPoint->getName(), accessPoint->getId());
         sendPollerMsg(L"\x7F"
                       L"e   Cannot find controller for access point %ls\r\n",
                       accessPoint->getName());
      }
      else
      {
         ovlog_debug_tag(STATUS_POLL_TAG, 5,
                         L"WirelessDomain::statusPoll(%ls [%u]): requesting access point \"%ls\" [%u] status from controller \"%ls\" [%u]", name,
                         id, accessPoint->getName(), accessPoint->getId(), controller->getName(), controller->getId());
         // Taken by reference so that the transport created below is stored in the map. Looking up
         // a new id adds a null entry.
         std::unique_ptr<SNMP_Transport> &transport = transports[controller->getId()];
         if (transport == nullptr)
            transport = controller->createSnmpTransport();
         // The entry stays null after a failure, so the next access point of the same controller
         // tries to create the transport again.
         if (transport == nullptr)
         {
            ovlog_debug_tag(STATUS_POLL_TAG, 5, L"WirelessDomain::statusPoll(%ls [%u]): cannot create SNMP transport for controller node \"%ls\" [%u]",
                            name, id, controller->getName(), controller->getId());
            sendPollerMsg(L"\x7F"
                          L"e   Controller for access point %ls is not accessible\r\n",
                          accessPoint->getName());
         }
         else
         {
            // Raw pointers are lent for the length of the call; the shared pointer above and the
            // map keep both objects alive.
            accessPoint->statusPollFromController(m_pollRequestor, m_pollRequestId, controller.get(), transport.get(), nullptr);
         }
      }
      if (IsServerFlagSet(AF_SHUTDOWN))
         return;
   }
}

// Selects the access points to ask, then sends all of them down one route, the bridge or the
// controllers. The status poll neither adds nor removes access points, which is left to the
// configuration poll.
void WirelessDomain::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = statusPollState();
   int64_t startTime;
   if (!BeginObjectPoll(*this, *this, state, poller, session, requestId, &startTime))
      return;

   SharedObjectArray<AccessPoint> accessPoints;
   for (const std::shared_ptr<AccessPoint> &accessPoint : getAccessPoints())
   {
      // Unmanaged access points are dropped here, before either route is chosen, so both skip
      // them.
      if (accessPoint->getStatus() != STATUS_UNMANAGED)
         accessPoints.add(accessPoint);
   }
   poller->setStatus(L"access points");
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"WirelessDomain::statusPoll(%ls [%u]): polling access points", name, id);

   SharedString bridgeName = getCustomAttribute(L"wlanlink");
   // An attribute that is set but empty counts as no bridge, the same choice that
   // gatherAccessPoints makes.
   if (!bridgeName.isNull() && (*bridgeName.cstr() != 0))
      pollAccessPointsViaBridge(String(bridgeName.cstr()), accessPoints);
   else
      pollAccessPointsViaControllers(accessPoints);

   // A walk that shutdown cut short sends no closing messages.
   if (!IsServerFlagSet(AF_SHUTDOWN))
   {
      sendPollerMsg(L"Status poll finished\r\n");
      ovlog_debug_tag(STATUS_POLL_TAG, 5, L"WirelessDomain::statusPoll(%ls [%u]): poll finished", name, id);
   }
   // Reached after a shutdown as well, because every poll that began has to be ended.
   EndObjectPoll(*this, *this, state, startTime);
}
