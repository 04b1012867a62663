// A network map with its type and seed objects, the server's own node seeding the internal
// communication map, and a map group of the map tree.
#include "ovcore-objects.h"
#include "ovcore-topology-networkmap.h"

#include <ovtext.h>

NetworkMap::NetworkMap(int mapType, const IntegerArray<uint32_t> &seedObjects) : m_mapType(mapType)
{
   m_seedObjects.addAll(seedObjects);
   if (mapType == MAP_INTERNAL_COMMUNICATION_TOPOLOGY)
      m_seedObjects.add(g_dwMgmtNode);
}

void NetworkMap::setCanvasType(int canvasType)
{
   LockGuard guard(m_mutex);
   m_canvasType = canvasType;
}

NetworkMapGroup::NetworkMapGroup(const wchar_t *groupName)
{
   wcslcpy(name, groupName, NAME_SIZE);
}
