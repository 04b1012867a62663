// The wireless stations of an access point, as a list, in a client's message and for scripts:
// from its controller node when it has one, otherwise from its domain's bridge.
#include "ovcore-classes-accesspoint.h"

#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-inventory.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <memory>

// A bridge knows only the access point's own numbering, so the server adds
// its object and radio name to every record.
ObjectArray<WirelessStationInfo> *AccessPoint::getStationsFromBridge()
{
   std::shared_ptr<WirelessDomain> domain;
   WirelessControllerBridge *bridge = getDomainBridge(&domain);
   if (bridge == nullptr)
      return nullptr;
   SharedString serial = getSerialNumber();
   ObjectArray<WirelessStationInfo> *stations = bridge->getAccessPointWirelessStations(
       domain.get(), getIndex(), getMacAddress(), getPrimaryIpAddress(), serial.cstr());
   if (stations == nullptr)
      return nullptr;
   for (WirelessStationInfo *station : *stations)
   {
      station->apObjectId = id;
      getRadioName(station->rfIndex, station->rfName, sizeof(station->rfName) / sizeof(wchar_t));
   }
   return stations;
}

ObjectArray<WirelessStationInfo> *AccessPoint::getWirelessStations()
{
   std::shared_ptr<NetObj> controller = getController();
   if (controller != nullptr)
      return static_cast<Node &>(*controller).getWirelessStations(id);
   return getStationsFromBridge();
}

bool AccessPoint::writeWsListToMessage(OVCPMessage *msg)
{
   std::shared_ptr<NetObj> controller = FindObjectById(getControllerId(), OBJECT_NODE);
   if (controller != nullptr)
   {
      static_cast<Node &>(*controller).writeWsListToMessage(msg, id);
      return true;
   }
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(getStationsFromBridge());
   if (stations == nullptr)
      return false;
   uint32_t fieldId = VID_LIST_BASE;
   for (const WirelessStationInfo *station : *stations)
   {
      station->fillMessage(msg, fieldId);
      fieldId += 10;
   }
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(stations->size()));
   return true;
}

OVSL_Value *AccessPoint::getWirelessStationsForOVSL(OVSL_VM *vm)
{
   std::shared_ptr<NetObj> controller = getController();
   if (controller != nullptr)
      return static_cast<Node &>(*controller).getWirelessStationsForOVSL(vm, id);
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(getStationsFromBridge());
   if (stations == nullptr)
      return vm->createValue();
   auto array = new OVSL_Array(vm);
   for (const WirelessStationInfo *station : *stations)
      array->append(CreateWirelessStationScriptObject(vm, *station));
   return vm->createValue(array);
}
