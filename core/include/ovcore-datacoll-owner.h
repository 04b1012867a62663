// The objects that own data collection items: templates apply their items
// to the objects below them, and data collection targets (nodes, clusters,
// access points, mobile devices, ...) collect their own. The owner sits
// between NetObj and those classes so that data collection grows here.
//
// So far an owner holds no items: it is nobody's data collection source.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-netobj.h"

// Change bit: the owner's data collection items and their states.
#define CHANGE_DATA_COLLECTION 0x00000004u

class DataCollectionOwner : public NetObj
{
 public:
   // True when one of the owner's items reads its values through that node.
   bool isDataCollectionSource(uint32_t nodeId) const;
};
