// A wireless access point, as its wireless controller (a node) or a
// controller bridge of a server module reports it. It collects data like any
// target, but has no status poll of its own: its wireless domain's status
// poll asks the controller or the bridge for its state, falling back to a
// ping (through the controller's zone proxy when there is one). Its own
// configuration poll runs the hook script and the automatic rules; the
// domain's configuration poll refreshes its name, address, radios and
// inventory data and retires it when it is no longer reported.
//
// Its row is "access_points" (change bit CHANGE_AP_DATA) and its radios
// "radios" (CHANGE_RADIO_LIST), both rewritten by a save when their bit is
// set. Each change of its operational state posts one of the events
// SYS_AP_UP, SYS_AP_UNPROVISIONED, SYS_AP_DOWN and SYS_AP_UNKNOWN (none
// while unmanaged). Scripts see it through the class "AccessPoint", with its
// radios and stations as records of their own.
//
// Thread-safety: fields are read and written under the object's mutex;
// getters return copies. Calls to other objects, controllers, bridges and
// agents are made without it.
#pragma once

#include "ovcore-datacoll-target.h"
#include "ovcore-topology-link-layer.h"

#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsharedstring.h>
#include <ovsrv-wireless.h>

#include <ctime>

class Interface;
class OVCPMessage;
class SNMP_Transport;
class PollerInfo;

// Change bits of the access point's row and of its radio list.
#define CHANGE_AP_DATA 0x10000000u
#define CHANGE_RADIO_LIST 0x08000000u

// "UP", "UNPROVISIONED", "DOWN" or "UNKNOWN" (the last for any other value).
const wchar_t *GetAPStateAsText(AccessPointState state);

// Object flag: the access point's node pings it in its ICMP poll.
#define APF_INCLUDE_IN_ICMP_POLL 0x00000001

class AccessPoint : public DataCollectionTarget
{
 public:
   AccessPoint();
   // Hidden until the wireless domain that creates it publishes it.
   AccessPoint(const wchar_t *name, uint32_t index, const MacAddress &macAddress);

   int getObjectClass() const override { return OBJECT_ACCESSPOINT; }
   uint32_t getDeleteEventCode() const override;
   // Up 0, unprovisioned 3, down 4, unknown 5, with the reason for the first three.
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override;
   void fillMessageLockedEssential(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // The controller node's zone; 0 without one.
   int32_t getZoneUIN() const override;
   InetAddress getPrimaryIpAddress() const override;
   // The object flags; APF_INCLUDE_IN_ICMP_POLL has its node ping it.
   uint32_t getFlags() const;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // Script, web service and internal table discovery through the item's
   // source node, or the access point itself where that can answer.
   StringMap *getInstanceList(DCObject *prototype) override;
   // The target's own metrics first, then "WLANLink(name)" through the
   // domain's bridge.
   DataCollectionError getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size) override;
   // The hook script "ConfigurationPoll" and the automatic rules that
   // "Objects.AccessPoints.TemplateAutoApply" and
   // "Objects.AccessPoints.ContainerAutoBind" switch on.
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);

   // The state from the bridge when one is given, else from the controller
   // over the transport, else a ping; applied with updateState.
   void statusPollFromController(ClientSession *session, uint32_t requestId, Node *controller, SNMP_Transport *transport,
                                 WirelessControllerBridge *bridge);

   // Moves the access point below the domain (class 34) when the domain
   // changes; the ids are stored either way.
   void attachToDomain(uint32_t domainId, uint32_t controllerId);
   // Replaces the radio list, marking CHANGE_RADIO_LIST when it differs.
   void updateRadioInterfaces(const StructArray<RadioInterfaceInfo> &radios);
   // Null clears a text.
   void updateInfo(const wchar_t *vendor, const wchar_t *model, const wchar_t *serialNumber);
   void updateState(AccessPointState state);
   // Starts the grace period (once) and sets the state to down.
   void markAsDisappeared();
   void clearGracePeriod();
   void setIpAddress(const InetAddress &address);

   uint32_t getIndex() const;
   MacAddress getMacAddress() const;
   uint32_t getDomainId() const;
   uint32_t getControllerId() const;
   // The node of the controller identifier (class "Node"); null when there
   // is none.
   std::shared_ptr<NetObj> getController() const;
   AccessPointState getApState() const;
   AccessPointState getPrevState() const;
   time_t getGracePeriodStart() const;
   time_t getDownSince() const;
   // Null when absent.
   SharedString getVendor() const;
   SharedString getModel() const;
   SharedString getSerialNumber() const;
   StructArray<RadioInterfaceInfo> getRadioInterfaces() const;
   bool isMyRadio(uint32_t rfIndex) const;
   bool isMyRadio(const uint8_t *bssid) const;
   // The first radio of that index, cut to size characters; empty when none.
   void getRadioName(uint32_t rfIndex, wchar_t *buffer, size_t size) const;
   std::vector<MacAddress> getRadioBSSID() const;
   // "<none>" when the object does not exist.
   String getControllerName() const;
   String getWirelessDomainName() const;
   json_t *getRadioInterfacesAsJson() const;

   // The wired side of the access point; setPeer marks a change only.
   void setPeer(NetObj *node, Interface *iface, LinkLayerProtocol protocol);
   void clearPeer();
   uint32_t getPeerNodeId() const;
   uint32_t getPeerInterfaceId() const;
   LinkLayerProtocol getPeerProtocol() const;

   // The stations associated with it, from its controller node, else from
   // the domain's bridge; null when neither has a list. New for the caller.
   ObjectArray<WirelessStationInfo> *getWirelessStations();
   // The station list of a client request; false, with nothing written,
   // when there is no controller node and no list from a bridge.
   bool writeWsListToMessage(OVCPMessage *msg);
   // A new array of "RadioInterface" objects, each on its own copy of one
   // radio taken under the mutex, in list order.
   OVSL_Value *getRadioInterfacesForOVSL(OVSL_VM *vm) const;
   // The stations of getWirelessStations as "WirelessStation" objects; null
   // when there is no list.
   OVSL_Value *getWirelessStationsForOVSL(OVSL_VM *vm);

 private:
   // The domain (class 34) and, through its custom attribute, its bridge.
   std::shared_ptr<WirelessDomain> getWirelessDomain() const;
   WirelessControllerBridge *getDomainBridge(std::shared_ptr<WirelessDomain> *domain) const;
   ObjectArray<WirelessStationInfo> *getStationsFromBridge();
   AccessPointState stateFromPing(Node *controller);
   AccessPointState pingThroughProxy(uint32_t proxyId, const InetAddress &address, AccessPointState answered);
   AccessPointState pingDirectly(const InetAddress &address, AccessPointState answered);
   void postStateEvent(AccessPointState state);
   void bindRow(db_statement_t *statement) const;
   void readRow(db_result_t *result);
   bool saveRadios(db_handle_t *hdb);
   bool loadRadios(db_handle_t *hdb);

   uint32_t m_index = 0;
   InetAddress m_ipAddress;
   uint32_t m_domainId = 0;
   uint32_t m_controllerId = 0;
   MacAddress m_macAddress;
   SharedString m_vendor;
   SharedString m_model;
   SharedString m_serialNumber;
   StructArray<RadioInterfaceInfo> m_radioInterfaces{0, 4};
   AccessPointState m_apState = AP_UP;
   AccessPointState m_prevState = AP_UP;
   time_t m_gracePeriodStartTime = 0;
   uint32_t m_peerNodeId = 0;
   uint32_t m_peerInterfaceId = 0;
   LinkLayerProtocol m_peerDiscoveryProtocol = LL_PROTO_UNKNOWN;
   time_t m_downSince = 0;
};
