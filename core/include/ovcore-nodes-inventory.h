// What a node holds, as its polls read it: the physical component tree,
// the hardware and software inventories, the radios, the wireless stations
// the topology poll found and the Windows performance objects. Stored with
// the node but the stations and performance objects.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex; a shared list is replaced whole, so a holder keeps its copy.
#pragma once

#include "ovcore-config-tools-hardware.h"
#include "ovcore-config-tools-software-package.h"

#include <ctime>
#include <memory>
#include <ovarray.h>
#include <ovsrv-component.h>
#include <ovsrv-wireless.h>

class WinPerfObject;

struct NodeInventory
{
   std::shared_ptr<ComponentTree> components;
   // Sorted by CompareHardwareComponents; null until first read.
   std::unique_ptr<ObjectArray<HardwareComponent>> hardwareComponents;
   // Sorted by CompareSoftwarePackages; null when the node has none.
   std::unique_ptr<ObjectArray<SoftwarePackage>> softwarePackages;
   // Null for a node without radios.
   std::unique_ptr<StructArray<RadioInterfaceInfo>> radioInterfaces;
   // Null when the topology poll found none.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> wirelessStations;
   // Null when never read or the agent gave none.
   std::shared_ptr<ObjectArray<WinPerfObject>> winPerfObjects;
   time_t winPerfObjectsTime = 0;
};
