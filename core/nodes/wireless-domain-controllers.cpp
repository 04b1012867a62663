// A wireless domain's controller nodes, and the stations of the domain: the
// bridge's, each named after its access point, and then every controller's.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-nodes-node.h"

// Picks the controllers from the domain's children on each call. The class test has to come first,
// because the cast to Node is valid just for node objects.
SharedObjectArray<Node> WirelessDomain::getControllers() const
{
   SharedObjectArray<Node> controllers;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      if ((object->getObjectClass() == OBJECT_NODE) && (static_cast<Node &>(*object).getCapabilities() & NC_IS_WIFI_CONTROLLER))
         controllers.add(std::static_pointer_cast<Node>(object));
   }
   return controllers;
}

// Returns a list that is never null; the caller has to delete it.
ObjectArray<WirelessStationInfo> *WirelessDomain::getWirelessStations()
{
   WirelessControllerBridge *bridge = getBridgeInterface();
   ObjectArray<WirelessStationInfo> *stations = (bridge != nullptr) ? bridge->getWirelessStations(this) : nullptr;
   // No bridge and a bridge without an answer both lead to an empty list that owns what is added
   // below.
   if (stations == nullptr)
      stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   for (WirelessStationInfo *station : *stations)
   {
      // This loop runs before the controllers' stations are added, so those keep the access point
      // and radio values their controller gave.
      std::shared_ptr<AccessPoint> accessPoint = findAccessPointForStation(*station);
      station->apObjectId = (accessPoint != nullptr) ? accessPoint->getId() : 0;
      // Cleared first, so a station without a matching access point has an empty radio name and
      // object id 0.
      station->rfName[0] = 0;
      // The size is passed in characters, not bytes.
      if (accessPoint != nullptr)
         accessPoint->getRadioName(station->rfIndex, station->rfName, sizeof(station->rfName) / sizeof(wchar_t));
   }
   for (const std::shared_ptr<Node> &controller : getControllers())
   {
      std::unique_ptr<ObjectArray<WirelessStationInfo>> controllerStations(controller->getWirelessStations(0));
      if (controllerStations == nullptr)
         continue;
      // The stations move to the returned list, and the emptied owner frees just its array when it
      // goes out of scope.
      controllerStations->setOwner(Ownership::False);
      for (WirelessStationInfo *station : *controllerStations)
         stations->add(station);
   }
   return stations;
}
