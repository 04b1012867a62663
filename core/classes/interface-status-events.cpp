// The events of the interface status poll, which the replay after a
// target's maintenance raises too: the status events by expected state and
// status, speed changes, and the spanning tree and 802.1x port states.
#include "ovcore-classes-interface.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-status.h"
#include "ovcore-topology-link-layer.h"

#include <ovnumtext.h>

// By status after the change, NORMAL to TESTING.
static const uint32_t STATUS_EVENTS_EXPECTED_DOWN[] = {SYS_IF_EXPECTED_DOWN, SYS_IF_EXPECTED_DOWN, SYS_IF_EXPECTED_DOWN,
                                                       SYS_IF_UNEXPECTED_UP, SYS_IF_UNEXPECTED_UP, SYS_IF_UNKNOWN,
                                                       SYS_IF_UNMANAGED,     SYS_IF_DISABLED,      SYS_IF_TESTING};
// Must keep the order and length of the table above, since one status value indexes either. The
// two differ only in the first five entries; from SYS_IF_UNKNOWN on, the expected state makes no
// difference.
static const uint32_t STATUS_EVENTS[] = {SYS_IF_UP,      SYS_IF_UP,        SYS_IF_UP,       SYS_IF_DOWN,   SYS_IF_DOWN,
                                         SYS_IF_UNKNOWN, SYS_IF_UNMANAGED, SYS_IF_DISABLED, SYS_IF_TESTING};

// Used only for the text parameters. The events carry the exact integer beside it, so precision a
// double loses above 2^53 affects nothing but the text.
static String SpeedText(uint64_t speed)
{
   return FormatNumber(static_cast<double>(speed), false, 0, -3, L"bps");
}

// Works from the status, expected state and speed passed in, not from the current members, so a
// caller can report a state other than the present one. Name and address are those at the time of
// the call.
void Interface::postStatusEvent(uint32_t sourceId, int expectedState, int status, uint64_t speed, ObjectQueue<Event> *queue) const
{
   // Keeps the table index within bounds; a status outside the range posts nothing.
   if (status < 0 || status > STATUS_TESTING)
      return;
   InetAddress address = getFirstIpAddress();
   // Status 3, for example, gives SYS_IF_UNEXPECTED_UP when the interface is expected to be down
   // and SYS_IF_DOWN for any other expected state.
   uint32_t code = (expectedState == IF_EXPECTED_STATE_DOWN) ? STATUS_EVENTS_EXPECTED_DOWN[status] : STATUS_EVENTS[status];
   EventBuilder(code, sourceId)
       .param(L"interfaceObjectId", id)
       .param(L"interfaceName", name)
       .param(L"interfaceIpAddress", address)
       .param(L"interfaceNetMask", static_cast<uint32_t>(address.getMaskBits()))
       .param(L"interfaceIndex", getIfIndex())
       .param(L"interfaceSpeed", speed)
       .param(L"interfaceSpeedText", SpeedText(speed).cstr())
       .post(queue);
}

// Does not compare the two speeds, so the caller must call it only when the speed has changed. The
// events go to each parent under that parent's identifier.
void Interface::postSpeedEvents(uint64_t oldSpeed, uint64_t newSpeed) const
{
   uint32_t ifIndex = getIfIndex();
   uint64_t maxSpeed;
   {
      // Read once and released before posting, so all parents get the same maximum and m_mutex is
      // not held by this method while events go out.
      LockGuard guard(m_mutex);
      maxSpeed = m_maxSpeed;
   }
   SharedObjectArray<NetObj> *parents = getParents(-1);
   for (int i = 0; i < parents->size(); i++)
   {
      uint32_t sourceId = parents->get(i)->getId();
      EventBuilder(SYS_IF_SPEED_CHANGED, sourceId)
          .param(L"ifIndex", ifIndex)
          .param(L"ifName", name)
          .param(L"oldSpeed", oldSpeed)
          .param(L"oldSpeedText", SpeedText(oldSpeed).cstr())
          .param(L"newSpeed", newSpeed)
          .param(L"newSpeedText", SpeedText(newSpeed).cstr())
          .param(L"maxSpeed", maxSpeed)
          .param(L"maxSpeedText", SpeedText(maxSpeed).cstr())
          .post();
      // With a maximum of 1000, a new speed of 100 posts both events, while 1000 posts only the
      // change. A speed of 0 is not reported as below the maximum.
      if (newSpeed != 0 && newSpeed < maxSpeed)
         EventBuilder(SYS_IF_SPEED_BELOW_MAXIMUM, sourceId)
             .param(L"ifIndex", ifIndex)
             .param(L"ifName", name)
             .param(L"speed", newSpeed)
             .param(L"speedText", SpeedText(newSpeed).cstr())
             .param(L"maxSpeed", maxSpeed)
             .param(L"maxSpeedText", SpeedText(maxSpeed).cstr())
             .post();
   }
   // The array is this method's to free.
   delete parents;
}

// Posts even if both states are equal; detecting the change is up to the caller. The states come
// as arguments, so the old one is still available after the member has been overwritten.
void Interface::postStpStateEvent(uint32_t sourceId, int16_t oldState, int16_t newState) const
{
   EventBuilder(SYS_IF_STP_STATE_CHANGED, sourceId)
       .param(L"ifIndex", getIfIndex())
       .param(L"ifName", name)
       .param(L"oldState", static_cast<int32_t>(oldState))
       .param(L"oldStateText", STPPortStateToText(oldState))
       .param(L"newState", static_cast<int32_t>(newState))
       .param(L"newStateText", STPPortStateToText(newState))
       .post();
}

// "interfaceIndex" of the 802.1x events carries the object identifier.
void Interface::postPaeStateEvents(uint32_t sourceId, int16_t oldState, int16_t newState) const
{
   // The general change event goes first, so a forced unauthorized state yields two events, in
   // this order.
   EventBuilder(SYS_8021X_PAE_STATE_CHANGED, sourceId)
       .param(L"newPaeStateCode", static_cast<int32_t>(newState))
       .param(L"newPaeStateText", PaeStateToText(newState))
       .param(L"oldPaeStateCode", static_cast<int32_t>(oldState))
       .param(L"oldPaeStateText", PaeStateToText(oldState))
       .param(L"interfaceIndex", id)
       .param(L"interfaceName", name)
       .post();
   if (newState == DOT1X_PAE_FORCE_UNAUTH)
      EventBuilder(SYS_8021X_PAE_FORCE_UNAUTH, sourceId).param(L"interfaceIndex", id).param(L"interfaceName", name).post();
}

void Interface::postBackendStateEvents(uint32_t sourceId, int16_t oldState, int16_t newState) const
{
   EventBuilder(SYS_8021X_BACKEND_STATE_CHANGED, sourceId)
       .param(L"newBackendStateCode", static_cast<int32_t>(newState))
       .param(L"newBackendStateText", BackendStateToText(newState))
       .param(L"oldBackendStateCode", static_cast<int32_t>(oldState))
       .param(L"oldBackendStateText", BackendStateToText(oldState))
       .param(L"interfaceIndex", id)
       .param(L"interfaceName", name)
       .post();
   // At most one of these follows the change event, chosen by the new state alone; the old state
   // plays no part.
   if (newState == DOT1X_BACKEND_TIMEOUT)
      EventBuilder(SYS_8021X_AUTH_TIMEOUT, sourceId).param(L"interfaceIndex", id).param(L"interfaceName", name).post();
   else if (newState == DOT1X_BACKEND_FAIL)
      EventBuilder(SYS_8021X_AUTH_FAILED, sourceId).param(L"interfaceIndex", id).param(L"interfaceName", name).post();
}
