// Front-panel ports of switch families that number them by ifIndex.
#pragma once

#include <ovsrvndd.h>

// Every Ethernet interface becomes a physical port at the chassis and
// module given, its port number its ifIndex; a null list stays null.
InterfaceList *PlaceEthernetPortsByIfIndex(InterfaceList *interfaces, uint32_t chassis, uint32_t module);
