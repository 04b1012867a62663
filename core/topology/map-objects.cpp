#include "ovcore-topology-map-objects.h"

void NetworkMapObjectList::addObject(uint32_t id)
{
   if (!m_objects.contains(id))
      m_objects.add(id);
}
