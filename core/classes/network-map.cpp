// A network map with its type, seeds and settings, the server's own node seeding the internal
// communication map, its copy under the source's parent, the counts of what its content names,
// the places of objects taken off it, and a map group of the map tree,
// whose status is never unknown.
#include "ovcore-classes-networkmap.h"
#include "ovcore-objects.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-memory.h"
#include "ovcore-topology-networkmap-fields.h"

#include <ovsl-program.h>
#include <ovtext.h>

#include <algorithm>
#include <ctime>

NetworkMap::NetworkMap() : AutoBindTarget(this), Pollable(this, POLL_TYPE_AUTOBIND | POLL_TYPE_MAP_UPDATE)
{
   NetObj::m_flags = MAP_SHOW_STATUS_ICON;
}

// A custom map starts with manual layout, as it has no graph to arrange. The management node is
// added to an internal communication map only if the given seeds lack it, so it is not a seed
// twice.
NetworkMap::NetworkMap(int mapType, const IntegerArray<uint32_t> &seedObjects) : NetworkMap()
{
   m_mapType = mapType;
   replaceSeedObjects(seedObjects.getBuffer(), seedObjects.size());
   if ((mapType == MAP_INTERNAL_COMMUNICATION_TOPOLOGY) && !m_seedObjects.contains(g_dwMgmtNode))
      m_seedObjects.add(g_dwMgmtNode);
   m_settings.layout = (mapType == MAP_TYPE_CUSTOM) ? MAP_LAYOUT_MANUAL : 0;
   m_creationTime = time(nullptr);
}

// Takes no lock, so the caller must hold the source's mutex, as clone does. Element and link
// identifiers are kept, so links still name the right elements, and the next identifiers come
// along so that new ones do not collide.
NetworkMap::NetworkMap(const NetworkMap &source)
    : NetObj(), AutoBindTarget(this), Pollable(this, POLL_TYPE_AUTOBIND | POLL_TYPE_MAP_UPDATE), m_mapType(source.m_mapType), m_discoveryRadius(source.m_discoveryRadius), m_settings(source.m_settings),
      m_content(source.m_content), m_nextElementId(source.m_nextElementId), m_nextLinkId(source.m_nextLinkId),
      m_deletedObjects(source.m_deletedObjects)
{
   m_seedObjects.addAll(source.m_seedObjects);
   NetObj::m_flags = source.NetObj::m_flags;
   m_creationTime = time(nullptr);
   m_filterSource = source.m_filterSource;
   m_linkStylingScriptSource = source.m_linkStylingScriptSource;
   // The scripts are compiled anew from their copied sources, giving the copy programs of its own.
   compileScripts();
   // The counts are built up from the copied content rather than copied, so they start out
   // matching it.
   for (const std::unique_ptr<NetworkMapElement> &element : m_content.elements)
      countElement(*element, true);
   for (const NetworkMapLink &link : m_content.links)
      countLink(link, true);
}

NetworkMap::~NetworkMap() = default;

// Returns a copy, so a caller can walk the seeds without holding the lock.
IntegerArray<uint32_t> NetworkMap::getSeedObjects() const
{
   LockGuard guard(m_mutex);
   IntegerArray<uint32_t> seeds;
   seeds.addAll(m_seedObjects);
   return seeds;
}

NetworkMapSettings NetworkMap::getSettings() const
{
   LockGuard guard(m_mutex);
   return m_settings;
}

void NetworkMap::setSettings(const NetworkMapSettings &settings)
{
   LockGuard guard(m_mutex);
   m_settings = settings;
   setModified(CHANGE_CLASS_DATA);
}

void NetworkMap::setCanvasType(int canvasType)
{
   LockGuard guard(m_mutex);
   m_settings.canvasType = static_cast<uint16_t>(canvasType);
   setModified(CHANGE_CLASS_DATA);
}

bool NetworkMap::isUpdateFailed() const
{
   LockGuard guard(m_mutex);
   return m_updateFailed;
}

int NetworkMap::getDiscoveryRadius() const
{
   LockGuard guard(m_mutex);
   return m_discoveryRadius;
}

// Values outside 0 to 255 are pulled to the nearest limit: 300 becomes 255 and -1 becomes 0.
void NetworkMap::setDiscoveryRadius(int radius)
{
   LockGuard guard(m_mutex);
   m_discoveryRadius = std::clamp(radius, 0, 255);
   setModified(CHANGE_CLASS_DATA);
}

// Unlike setDiscoveryRadius, an out-of-range value becomes 0 and not the nearest limit. The check
// is made on 64 bits, before the cast, as 4294967297 would otherwise turn into 1.
int NetworkMap::radiusFromRequest(int64_t radius)
{
   return ((radius < 0) || (radius > MAX_MAP_DISCOVERY_RADIUS)) ? 0 : static_cast<int>(radius);
}

// Returns null if the copy cannot be inserted under its name. The lock covers only the copying;
// inserting, linking and publishing run without it.
std::shared_ptr<NetworkMap> NetworkMap::clone(const wchar_t *name, const wchar_t *alias)
{
   std::shared_ptr<NetworkMap> copy;
   {
      LockGuard guard(m_mutex);
      copy = MakeObject<NetworkMap>(*this);
   }
   // Names are cut to 63 characters plus the terminator.
   wchar_t shortName[64];
   wcslcpy(shortName, name, 64);
   if (InsertNewNamedObject(copy, shortName, nullptr) == nullptr)
      return nullptr;
   copy->setAlias(alias);

   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(-1));
   // The copy goes under the first of the source's parents, or under a network map root if it has
   // none.
   std::shared_ptr<NetObj> parent = (parents->size() > 0) ? parents->getShared(0)
                                                          : FindObject([](NetObj *) { return true; }, OBJECT_NETWORKMAPROOT);
   if (parent != nullptr)
   {
      NetObj::linkObjects(parent, copy);
      // The parent has gained a child, so its status is worked out again.
      parent->calculateCompoundStatus(false);
   }
   copy->publish();
   return copy;
}

uint32_t NetworkMap::addObjectElement(uint32_t objectId)
{
   LockGuard guard(m_mutex);
   uint32_t id = m_nextElementId;
   addElement(std::make_unique<NetworkMapObject>(id, objectId, 0));
   setModified(CHANGE_MAP_CONTENT);
   return id;
}

// A full copy made under the lock; changing it does not change the map.
NetworkMapContent NetworkMap::getContent() const
{
   LockGuard guard(m_mutex);
   return m_content;
}

void NetworkMap::rememberDeletedObject(const NetworkMapObjectLocation &location)
{
   LockGuard guard(m_mutex);
   insertDeletedObject(location);
   setModified(CHANGE_MAP_CONTENT);
}

std::vector<NetworkMapObjectLocation> NetworkMap::getDeletedObjects() const
{
   LockGuard guard(m_mutex);
   return m_deletedObjects;
}

uint32_t NetworkMap::getObjectReferenceCount(uint32_t objectId) const
{
   LockGuard guard(m_mutex);
   return m_referencedObjects.getCount(objectId);
}

uint32_t NetworkMap::getDciReferenceCount(uint32_t dciId) const
{
   LockGuard guard(m_mutex);
   return m_referencedDcis.getCount(dciId);
}

// Must be called with add false on the same state that was counted with add true, or the counts
// drift. Elements that are neither objects nor DCI elements count nothing.
void NetworkMap::countElement(const NetworkMapElement &element, bool add)
{
   if (auto *object = dynamic_cast<const NetworkMapObject *>(&element))
      MapCount(&m_referencedObjects, object->getObjectId(), add);
   else if (auto *dciElement = dynamic_cast<const NetworkMapDCIElement *>(&element))
      dciElement->updateDciList(&m_referencedDcis, add);
}

// Interfaces are counted in the same set as objects. Whoever changes a counted link has to uncount
// its old state, which is why mergeLinks keeps a copy from before the update.
void NetworkMap::countLink(const NetworkMapLink &link, bool add)
{
   link.getDciList(&m_referencedDcis, add);
   link.updateColorSourceObjectList(&m_referencedObjects, add);
   MapCount(&m_referencedObjects, link.interface1, add);
   MapCount(&m_referencedObjects, link.interface2, add);
}

// The caller holds m_mutex. Raising the version makes a map update that is being computed start
// again instead of overwriting this element.
void NetworkMap::addElement(std::unique_ptr<NetworkMapElement> element)
{
   countElement(*element, true);
   m_contentVersion++;
   // Keeps the next identifier above every one added: with 5 next, an element 9 makes it 10 and an
   // element 3 leaves it at 5. It has to be read before the move below empties the pointer.
   m_nextElementId = std::max(m_nextElementId, element->getId() + 1);
   m_content.elements.push_back(std::move(element));
}

// Works as addElement does, with the link's own identifier sequence.
void NetworkMap::addLink(NetworkMapLink link)
{
   countLink(link, true);
   m_contentVersion++;
   m_nextLinkId = std::max(m_nextLinkId, link.id + 1);
   m_content.links.push_back(std::move(link));
}

void NetworkMap::onObjectDelete(const NetObj &object)
{
   {
      LockGuard guard(m_mutex);
      uint32_t elementId = m_content.elementIdFromObjectId(object.getId());
      if (elementId != 0)
      {
         auto element = std::find_if(m_content.elements.begin(), m_content.elements.end(),
                                     [elementId](const std::unique_ptr<NetworkMapElement> &e) { return e->getId() == elementId; });
         // Uncounted before the erase destroys the element.
         countElement(**element, false);
         m_content.elements.erase(element);
         auto removed = std::remove_if(m_content.links.begin(), m_content.links.end(), [elementId](const NetworkMapLink &link) {
            return (link.element1 == elementId) || (link.element2 == elementId);
         });
         for (auto link = removed; link != m_content.links.end(); ++link)
            countLink(*link, false);
         m_content.links.erase(removed, m_content.links.end());
         // A map update computed from the content before this deletion must not bring the element
         // back.
         m_contentVersion++;
         setModified(CHANGE_MAP_CONTENT);
      }
   }
   // The base class is called after the lock is released, whether or not the object was on this
   // map.
   NetObj::onObjectDelete(object);
}

// The container's calculation runs first and only an unknown result is replaced, so any other
// status stands.
void NetworkMapGroup::calculateCompoundStatus(bool forcedRecalc)
{
   AbstractContainer::calculateCompoundStatus(forcedRecalc);
   if (getStatus() == STATUS_UNKNOWN)
      setCompoundStatus(STATUS_NORMAL);
}
