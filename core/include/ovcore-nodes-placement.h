// Where a node sits: its rack or chassis, its height and position in the
// rack, the rack images, and the chassis placement of its ports. Stored
// with the node.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex.
#pragma once

#include <cstdint>
#include <string>
#include <ovuuid.h>

struct NodePlacement
{
   uint32_t physicalContainer = 0;
   int16_t rackHeight = 1;
   int16_t rackPosition = 0;
   uuid rackImageFront;
   uuid rackImageRear;
   int32_t rackOrientation = 0;
   uint32_t portNumberingScheme = 0;
   uint32_t portRowCount = 0;
   // UTF-8; empty: none.
   std::string chassisPlacementConfig;
};
