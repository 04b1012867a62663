// An access point: its attachment to a wireless domain and controller, radios and inventory
// data marked only when they change, its state with the events it posts, and its wired peer.
#include "ovcore-classes-accesspoint.h"

#include "ovcore-classes-accesspoint-script.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-clock.h"
#include "ovcore-classes-wireless-script.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-lookup.h"

#include "../objects/status-algorithms.h"

#include <ovjson.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovtext.h>

#include <cstring>

// Holds an access point's live data, which polls update while other threads read it. m_mutex
// guards the fields: getters lock and return copies, and setters mark CHANGE_AP_DATA or
// CHANGE_RADIO_LIST for the next save. State changes go through updateState, which decides under
// the lock and posts the event and recalculates the status after releasing it; markAsDisappeared
// ends there too. The tables for a state's text, status and event code are indexed by the enum's
// number, so they must keep its order, and a number outside AP_UP to AP_UNKNOWN is taken as
// AP_UNKNOWN.
const wchar_t *GetAPStateAsText(AccessPointState state)
{
   static const wchar_t *const texts[] = {L"UP", L"UNPROVISIONED", L"DOWN", L"UNKNOWN"};
   return ((state >= AP_UP) && (state <= AP_UNKNOWN)) ? texts[state] : texts[AP_UNKNOWN];
}

AccessPoint::AccessPoint() : DataCollectionTarget(POLL_TYPE_CONFIGURATION) {}

AccessPoint::AccessPoint(const wchar_t *accessPointName, uint32_t index, const MacAddress &macAddress)
    : DataCollectionTarget(accessPointName, POLL_TYPE_CONFIGURATION), m_index(index), m_macAddress(macAddress)
{
   // Set only for an access point created with a name, index and MAC address; the constructor
   // without arguments leaves it alone.
   m_isUnpublished = true;
}

OVSL_Value *AccessPoint::createOVSLObject(OVSL_VM *vm)
{
   // The script object gets a shared pointer of its own, which keeps the access point alive for as
   // long as that pointer exists.
   return vm->createObjectValue(&g_ovslAccessPointClass, new std::shared_ptr<NetObj>(self()));
}

uint32_t AccessPoint::getDeleteEventCode() const
{
   return SYS_ACCESSPOINT_DELETED;
}

int32_t AccessPoint::getZoneUIN() const
{
   // The zone is the controller's, looked up on each call; without a controller node it is 0.
   std::shared_ptr<NetObj> controller = getController();
   return (controller != nullptr) ? controller->getZoneUIN() : 0;
}

InetAddress AccessPoint::getPrimaryIpAddress() const
{
   LockGuard guard(m_mutex);
   return m_ipAddress;
}

uint32_t AccessPoint::getFlags() const
{
   LockGuard guard(m_mutex);
   return m_flags;
}

int AccessPoint::getAdditionalMostCriticalStatus(StringBuffer *explanation)
{
   // In enum order: up is normal, unprovisioned major, down critical and unknown unknown.
   static const int statusOfState[] = {STATUS_NORMAL, STATUS_MAJOR, STATUS_CRITICAL, STATUS_UNKNOWN};
   int itemStatus = DataCollectionTarget::getAdditionalMostCriticalStatus(explanation);
   AccessPointState state = getApState();
   // An unknown state adds no words to the explanation, yet its status still goes into the merge
   // below.
   if ((explanation != nullptr) && (state != AP_UNKNOWN))
   {
      // The comma is added only after text that is already there, giving for instance "..., Access
      // point state: DOWN".
      if (explanation->length() > 0)
         explanation->append(L", ");
      explanation->append(String::format(L"Access point state: %ls", GetAPStateAsText(state)));
   }
   return MergeStatus(itemStatus, statusOfState[(state >= AP_UP && state <= AP_UNKNOWN) ? state : AP_UNKNOWN]);
}

// Works in three steps: compare under the lock, change the links with the lock released, then
// store the new IDs under a second lock. Going from domain 5 with controller 7 to domain 5 with
// controller 8 leaves the links alone and stores the IDs; going on to domain 6 unlinks domain 5
// and links domain 6.
void AccessPoint::attachToDomain(uint32_t domainId, uint32_t controllerId)
{
   uint32_t oldDomainId;
   {
      LockGuard guard(m_mutex);
      // A poll that reports the same pair again ends here and marks nothing.
      if ((m_domainId == domainId) && (m_controllerId == controllerId))
         return;
      oldDomainId = m_domainId;
   }
   if (oldDomainId != domainId)
   {
      std::shared_ptr<NetObj> oldDomain = (oldDomainId != 0) ? FindObjectById(oldDomainId, OBJECT_WIRELESSDOMAIN) : nullptr;
      if (oldDomain != nullptr)
         NetObj::unlinkObjects(oldDomain, self());
      // If the new domain is not found, no link is made, but its ID is still stored below.
      std::shared_ptr<NetObj> newDomain = FindObjectById(domainId, OBJECT_WIRELESSDOMAIN);
      if (newDomain != nullptr)
         NetObj::linkObjects(newDomain, self());
   }
   LockGuard guard(m_mutex);
   m_domainId = domainId;
   m_controllerId = controllerId;
   setModified(CHANGE_AP_DATA);
}

// Only a changed list is marked, so polls that report the same radios
// again do not rewrite them.
void AccessPoint::updateRadioInterfaces(const StructArray<RadioInterfaceInfo> &radios)
{
   LockGuard guard(m_mutex);
   // A true result means that the two lists are equal.
   if (CompareRadioInterfaceLists(&m_radioInterfaces, &radios))
      return;
   m_radioInterfaces.clear();
   for (const RadioInterfaceInfo &radio : radios)
      m_radioInterfaces.add(radio);
   setModified(CHANGE_RADIO_LIST);
}

// Null and empty text differ: null clears a text.
static bool IsSameText(const SharedString &current, const wchar_t *text)
{
   // If either side is null, they match only when both are, so wcscmp never receives a null. Null
   // against an empty string is a change; null against null is not.
   return (current.isNull() || (text == nullptr)) ? (current.isNull() && (text == nullptr)) : (wcscmp(current.cstr(), text) == 0);
}

// The domain's poll reports the same data again and again; only a change
// is marked, so the syncer does not rewrite every access point each time.
void AccessPoint::updateInfo(const wchar_t *vendor, const wchar_t *model, const wchar_t *serialNumber)
{
   LockGuard guard(m_mutex);
   if (IsSameText(m_vendor, vendor) && IsSameText(m_model, model) && IsSameText(m_serialNumber, serialNumber))
      return;
   // One difference replaces all three texts, so a null argument clears its field even when
   // another text caused the update.
   m_vendor = SharedString(vendor);
   m_model = SharedString(model);
   m_serialNumber = SharedString(serialNumber);
   setModified(CHANGE_AP_DATA);
}

void AccessPoint::setIpAddress(const InetAddress &address)
{
   LockGuard guard(m_mutex);
   if (m_ipAddress.equals(address))
      return;
   m_ipAddress = address;
   setModified(CHANGE_AP_DATA);
}

// The decision is made under m_mutex and kept in two local flags, so that the event and the status
// calculation can follow once the lock is released.
void AccessPoint::updateState(AccessPointState state)
{
   bool changed = false;
   bool statusStale = false;
   {
      LockGuard guard(m_mutex);
      if (state == m_apState)
      {
         // The state is the same, but the object's status was never worked out. It is then
         // calculated without an event, since nothing has changed.
         statusStale = (state != AP_UNKNOWN) && (m_status == STATUS_UNKNOWN);
      }
      else
      {
         // The previous state is recorded only on entering AP_DOWN. Since a repeated state does
         // not get here, this method never stores AP_DOWN as the previous one.
         if (state == AP_DOWN)
            m_prevState = m_apState;
         // Counts from the first departure from up and survives moves between other states:
         // unprovisioned at 100 and then down at 200 keeps 100. Only a return to up resets it to
         // 0.
         if ((state != AP_UP) && (m_downSince == 0))
            m_downSince = ClassesNow();
         else if (state == AP_UP)
            m_downSince = 0;
         m_apState = state;
         setModified(CHANGE_AP_DATA);
         changed = true;
      }
   }
   // Must stay outside the block above, as postStateEvent locks m_mutex itself. An unmanaged
   // access point still changes its state, but posts no event.
   if (changed && (getStatus() != STATUS_UNMANAGED))
      postStateEvent(state);
   if (changed || statusStale)
      calculateCompoundStatus(false);
}

void AccessPoint::postStateEvent(AccessPointState state)
{
   static const uint32_t eventOfState[] = {SYS_AP_UP, SYS_AP_UNPROVISIONED, SYS_AP_DOWN, SYS_AP_UNKNOWN};
   uint32_t domainId, controllerId;
   MacAddress macAddress;
   InetAddress ipAddress;
   {
      // The four values are copied under one lock, so they belong to the same moment. The event is
      // then built without the lock, which getVendor, getModel and getSerialNumber take for
      // themselves.
      LockGuard guard(m_mutex);
      domainId = m_domainId;
      controllerId = m_controllerId;
      macAddress = m_macAddress;
      ipAddress = m_ipAddress;
   }
   // The event code falls back to SYS_AP_UNKNOWN for a number out of range, while the "state"
   // parameter carries the number as it was given.
   EventBuilder(eventOfState[(state >= AP_UP && state <= AP_UNKNOWN) ? state : AP_UNKNOWN], id)
       .param(L"domainId", domainId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"controllerId", controllerId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"macAddr", macAddress)
       .param(L"ipAddr", ipAddress)
       .param(L"vendor", getVendor().cstr())
       .param(L"model", getModel().cstr())
       .param(L"serialNumber", getSerialNumber().cstr())
       .param(L"state", static_cast<int32_t>(state))
       .post();
}

void AccessPoint::markAsDisappeared()
{
   {
      LockGuard guard(m_mutex);
      // Only the first call sets the time, so repeated reports of absence do not prolong the grace
      // period: calls at 100 and 160 leave it at 100.
      if (m_gracePeriodStartTime == 0)
         m_gracePeriodStartTime = ClassesNow();
      setModified(CHANGE_AP_DATA, false);
   }
   // Called after the block, because updateState takes m_mutex again. If the access point is
   // already down, no second event is posted.
   updateState(AP_DOWN);
}

void AccessPoint::clearGracePeriod()
{
   LockGuard guard(m_mutex);
   // Ends only the grace period. The state set by markAsDisappeared stays until updateState is
   // told otherwise.
   m_gracePeriodStartTime = 0;
   setModified(CHANGE_AP_DATA, false);
}

uint32_t AccessPoint::getIndex() const
{
   LockGuard guard(m_mutex);
   return m_index;
}

MacAddress AccessPoint::getMacAddress() const
{
   LockGuard guard(m_mutex);
   return m_macAddress;
}

uint32_t AccessPoint::getDomainId() const
{
   LockGuard guard(m_mutex);
   return m_domainId;
}

uint32_t AccessPoint::getControllerId() const
{
   LockGuard guard(m_mutex);
   return m_controllerId;
}

std::shared_ptr<NetObj> AccessPoint::getController() const
{
   // Looked up anew on each call, so callers must expect null when the ID matches no node.
   return FindObjectById(getControllerId(), OBJECT_NODE);
}

AccessPointState AccessPoint::getApState() const
{
   LockGuard guard(m_mutex);
   return m_apState;
}

AccessPointState AccessPoint::getPrevState() const
{
   LockGuard guard(m_mutex);
   // The state held just before the last drop to AP_DOWN, or what readRow derived; other changes
   // of state do not update it.
   return m_prevState;
}

time_t AccessPoint::getGracePeriodStart() const
{
   LockGuard guard(m_mutex);
   return m_gracePeriodStartTime;
}

time_t AccessPoint::getDownSince() const
{
   LockGuard guard(m_mutex);
   return m_downSince;
}

SharedString AccessPoint::getVendor() const
{
   LockGuard guard(m_mutex);
   return m_vendor;
}

SharedString AccessPoint::getModel() const
{
   LockGuard guard(m_mutex);
   return m_model;
}

SharedString AccessPoint::getSerialNumber() const
{
   LockGuard guard(m_mutex);
   return m_serialNumber;
}

StructArray<RadioInterfaceInfo> AccessPoint::getRadioInterfaces() const
{
   LockGuard guard(m_mutex);
   // Returns a copy, so the caller can walk the list without the lock while a poll replaces it.
   return m_radioInterfaces;
}

OVSL_Value *AccessPoint::getRadioInterfacesForOVSL(OVSL_VM *vm) const
{
   // Script objects are built from the copy, so m_mutex is not held while the VM allocates.
   // Without radios the script gets an empty array, not a null value.
   StructArray<RadioInterfaceInfo> radios = getRadioInterfaces();
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < radios.size(); i++)
      array->append(CreateRadioInterfaceScriptObject(vm, *radios.get(i)));
   return vm->createValue(array);
}

bool AccessPoint::isMyRadio(uint32_t rfIndex) const
{
   LockGuard guard(m_mutex);
   for (const RadioInterfaceInfo &radio : m_radioInterfaces)
      if (radio.index == rfIndex)
         return true;
   return false;
}

bool AccessPoint::isMyRadio(const uint8_t *bssid) const
{
   LockGuard guard(m_mutex);
   // The caller's buffer must hold at least as many bytes as radio.bssid, since that many are
   // compared.
   for (const RadioInterfaceInfo &radio : m_radioInterfaces)
      if (memcmp(radio.bssid, bssid, sizeof(radio.bssid)) == 0)
         return true;
   return false;
}

void AccessPoint::getRadioName(uint32_t rfIndex, wchar_t *buffer, size_t size) const
{
   // Cleared first, so an unknown index leaves an empty string. The buffer needs room for at least
   // one character, as this write does not look at size.
   buffer[0] = 0;
   LockGuard guard(m_mutex);
   for (const RadioInterfaceInfo &radio : m_radioInterfaces)
      if (radio.index == rfIndex)
      {
         // Copies at most size - 1 characters and ends the text: with a size of 4, "radio0"
         // becomes "rad".
         wcslcpy(buffer, radio.name, size);
         return;
      }
}

std::vector<MacAddress> AccessPoint::getRadioBSSID() const
{
   std::vector<MacAddress> bssids;
   LockGuard guard(m_mutex);
   for (const RadioInterfaceInfo &radio : m_radioInterfaces)
      bssids.emplace_back(radio.bssid, sizeof(radio.bssid));
   return bssids;
}

static String NameOrNone(uint32_t objectId, int objectClass)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId, objectClass);
   return (object != nullptr) ? String(object->getName()) : String(L"<none>");
}

String AccessPoint::getControllerName() const
{
   return NameOrNone(getControllerId(), OBJECT_NODE);
}

String AccessPoint::getWirelessDomainName() const
{
   return NameOrNone(getDomainId(), OBJECT_WIRELESSDOMAIN);
}

json_t *AccessPoint::getRadioInterfacesAsJson() const
{
   // The caller receives a new reference and must release it or hand it on, as toJson does.
   // Without radios the array is empty.
   json_t *radios = json_array();
   LockGuard guard(m_mutex);
   for (const RadioInterfaceInfo &radio : m_radioInterfaces)
      json_array_append_new(radios, radio.toJson());
   return radios;
}

void AccessPoint::setPeer(NetObj *node, Interface *iface, LinkLayerProtocol protocol)
{
   LockGuard guard(m_mutex);
   // Both pointers are used without a null test, so a caller with no peer must use clearPeer. All
   // three values are compared, so the same peer found by another protocol counts as a change.
   if ((m_peerNodeId == node->getId()) && (m_peerInterfaceId == iface->getId()) && (m_peerDiscoveryProtocol == protocol))
      return;
   m_peerNodeId = node->getId();
   m_peerInterfaceId = iface->getId();
   m_peerDiscoveryProtocol = protocol;
   setModified(CHANGE_AP_DATA);
}

void AccessPoint::clearPeer()
{
   LockGuard guard(m_mutex);
   // The three fields are reset together under one lock, so no old interface is left beside a
   // cleared node.
   m_peerNodeId = 0;
   m_peerInterfaceId = 0;
   m_peerDiscoveryProtocol = LL_PROTO_UNKNOWN;
   setModified(CHANGE_AP_DATA);
}

uint32_t AccessPoint::getPeerNodeId() const
{
   LockGuard guard(m_mutex);
   return m_peerNodeId;
}

uint32_t AccessPoint::getPeerInterfaceId() const
{
   LockGuard guard(m_mutex);
   return m_peerInterfaceId;
}

LinkLayerProtocol AccessPoint::getPeerProtocol() const
{
   LockGuard guard(m_mutex);
   return m_peerDiscoveryProtocol;
}

std::shared_ptr<WirelessDomain> AccessPoint::getWirelessDomain() const
{
   // The lookup is limited to wireless domains, which makes the static cast sound; a null result
   // stays null.
   return std::static_pointer_cast<WirelessDomain>(FindObjectById(getDomainId(), OBJECT_WIRELESSDOMAIN));
}

WirelessControllerBridge *AccessPoint::getDomainBridge(std::shared_ptr<WirelessDomain> *domain) const
{
   *domain = getWirelessDomain();
   // The domain is handed back beside the bridge so that the caller can keep it alive while using
   // the bridge, as getInternalMetric does. Without a domain both come back null.
   return (*domain != nullptr) ? (*domain)->getBridgeInterface() : nullptr;
}
