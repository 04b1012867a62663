// A network map with its type and seed objects, the server's own node
// seeding the internal communication map, its copy under the source's
// parent, and a map group of the map tree.
#include "ovcore-objects.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-memory.h"
#include "ovcore-topology-networkmap.h"

#include <ovtext.h>

NetworkMap::NetworkMap(int mapType, const IntegerArray<uint32_t> &seedObjects) : m_mapType(mapType)
{
   m_seedObjects.addAll(seedObjects);
   if (mapType == MAP_INTERNAL_COMMUNICATION_TOPOLOGY)
      m_seedObjects.add(g_dwMgmtNode);
}

NetworkMap::NetworkMap(const NetworkMap &source)
    : m_mapType(source.m_mapType), m_canvasType(source.m_canvasType), m_content(source.m_content),
      m_nextElementId(source.m_nextElementId), m_nextLinkId(source.m_nextLinkId)
{
   m_seedObjects.addAll(source.m_seedObjects);
   m_flags = source.m_flags;
}

void NetworkMap::setCanvasType(int canvasType)
{
   LockGuard guard(m_mutex);
   m_canvasType = canvasType;
}

std::shared_ptr<NetworkMap> NetworkMap::clone(const wchar_t *name, const wchar_t *alias)
{
   std::shared_ptr<NetworkMap> copy;
   {
      LockGuard guard(m_mutex);
      copy = MakeObject<NetworkMap>(*this);
   }
   wchar_t shortName[64];
   wcslcpy(shortName, name, 64);
   InsertNewNamedObject(copy, shortName);
   copy->setAlias(alias);

   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(-1));
   if (parents->size() > 0)
   {
      std::shared_ptr<NetObj> parent = parents->getShared(0);
      NetObj::linkObjects(parent, copy);
      parent->calculateCompoundStatus(false);
   }
   copy->publish();
   return copy;
}

uint32_t NetworkMap::addObjectElement(uint32_t objectId)
{
   LockGuard guard(m_mutex);
   uint32_t id = m_nextElementId++;
   m_content.elements.push_back(std::make_unique<NetworkMapObject>(id, objectId, 0));
   setModified(CHANGE_MAP_CONTENT);
   return id;
}

NetworkMapContent NetworkMap::getContent() const
{
   LockGuard guard(m_mutex);
   return m_content;
}

NetworkMapGroup::NetworkMapGroup(const wchar_t *groupName)
{
   wcslcpy(name, groupName, NAME_SIZE);
}
