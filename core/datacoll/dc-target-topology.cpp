// The objects a target talks through; a plain target talks only for itself.
#include "ovcore-datacoll-target.h"
#include "ovcore-topology-map-objects.h"

std::shared_ptr<NetworkMapObjectList> DataCollectionTarget::buildInternalCommunicationTopology()
{
   auto topology = std::make_shared<NetworkMapObjectList>();
   topology->setAllowDuplicateLinks(true);
   populateInternalCommunicationTopologyMap(topology.get(), id, false, false);
   return topology;
}

void DataCollectionTarget::populateInternalCommunicationTopologyMap(NetworkMapObjectList *list, uint32_t rootObjectId, bool, bool)
{
   if ((list->getObjectCount() == 0) && (rootObjectId == id))
      list->addObject(id);
}
