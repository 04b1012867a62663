// A wireless domain: the wireless controllers (child nodes with the
// wireless controller capability) of one wireless network and the access
// points they manage. When its custom attribute "wlanlink" names a bridge,
// the first server module that offers a bridge of that name stands in for
// the controllers.
//
// Its configuration poll gathers the access points every controller (or the
// bridge) reports, creates the new ones below it, refreshes the known ones
// (matched by MAC address through an index built once per poll, by name
// when the MAC address is not valid) and retires those no record matched:
// down for "Objects.AccessPoints.RetentionTime" hours (default 72), then
// deleted; with 0 at once. Only the access points of a controller (or the
// bridge) whose list was read are retired: a failed read retires nothing.
// Its status poll asks for the state of every managed access point.
//
// It is stored as an abstract container ("object_containers",
// "container_members"); the access point counts of the last configuration
// poll are kept in memory only, and scripts read them from the class
// "WirelessDomain".
//
// Thread-safety: as NetObj; the counts are read and written under the
// object's mutex. Polls of one domain are serialised by the poller lock.
#pragma once

#include "ovcore-classes-container.h"
#include "ovcore-objects-pollable.h"

#include <ovsrv-wireless.h>

#include <memory>
#include <vector>

class AccessPoint;
class Node;
class PollerInfo;

// Access points reported by the last configuration poll, by reported state.
struct AccessPointCounts
{
   int up = 0;
   int unprovisioned = 0;
   int down = 0;
   int unknown = 0;
};

// An access point of the domain during a configuration poll, and whether a
// record of the poll matched it.
struct ReportedAccessPoint
{
   std::shared_ptr<AccessPoint> object;
   MacAddress macAddress; // as the poll found it
   bool isReported;
};

class WirelessDomain : public AbstractContainer, public Pollable
{
 public:
   WirelessDomain();
   explicit WirelessDomain(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_WIRELESSDOMAIN; }
   bool isContainerObject() const override { return true; }
   bool isMaintenanceApplicable() const override { return true; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);

   SharedObjectArray<Node> getControllers() const;
   SharedObjectArray<AccessPoint> getAccessPoints() const;
   // The first child access point that matches; null when none does.
   std::shared_ptr<AccessPoint> findAccessPointByMAC(const MacAddress &macAddress) const;
   std::shared_ptr<AccessPoint> findAccessPointByRadioId(uint32_t rfIndex) const;
   // Its own 6-byte MAC address or one of its radios' BSSIDs.
   std::shared_ptr<AccessPoint> findAccessPointByBSSID(const uint8_t *bssid) const;
   // An absent serial number counts as empty text.
   std::shared_ptr<AccessPoint> findAccessPointBySerial(const wchar_t *serialNumber) const;
   // By the station's apMatchPolicy.
   std::shared_ptr<AccessPoint> findAccessPointForStation(const WirelessStationInfo &station) const;
   // The bridge's stations, each placed at its access point, then those of
   // every controller node. Never null; new for the caller.
   ObjectArray<WirelessStationInfo> *getWirelessStations();
   // Null without a bridge name, while shutting down or when no module
   // offers one of that name.
   WirelessControllerBridge *getBridgeInterface() const;
   AccessPointCounts getAccessPointCounts() const;

 private:
   // Every child access point, or those that pass the test.
   std::shared_ptr<AccessPoint> findAccessPoint(const std::function<bool(const AccessPoint &)> &test) const;
   // The access points the controllers (or the bridge) report; failed
   // collects the controllers whose list could not be read, 0 for the bridge.
   void gatherAccessPoints(const String &bridgeName, ObjectArray<AccessPointInfo> *reported, std::vector<uint32_t> *failed);
   bool acceptReportedList(ObjectArray<AccessPointInfo> *list, ObjectArray<AccessPointInfo> *reported);
   // Creates and refreshes the access points of the records, marking those
   // a record matched (by MAC address, by name without a valid one).
   void processReportedAccessPoints(const ObjectArray<AccessPointInfo> &reported, std::vector<ReportedAccessPoint> *accessPoints);
   // The access points no record matched go down, then after the retention
   // time away, unless their controller's (or the bridge's) list was not read.
   void retireAccessPoints(const std::vector<ReportedAccessPoint> &accessPoints, const std::vector<uint32_t> &failed);
   void pollAccessPointsViaBridge(const String &bridgeName, const SharedObjectArray<AccessPoint> &accessPoints);
   void pollAccessPointsViaControllers(const SharedObjectArray<AccessPoint> &accessPoints);

   AccessPointCounts m_accessPointCounts;
};
