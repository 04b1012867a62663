// The map update's comparison of a map's content with a topology graph:
// links the update drew that the graph no longer has go, links found twice
// become one, objects that left the graph go and remember their place,
// objects that came (back) get an element at their old place, and the
// graph's links are merged in. The comparison runs on a working copy; the
// copy is installed only over the content it was taken from, so that a
// client's change made meanwhile is never overwritten: the comparison runs
// again on the changed content instead, the last time under the lock.
#include "network-map-work.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-networkmap-fields.h"

#include <ovlog.h>

#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr wchar_t UPDATE_DEBUG_TAG[] = L"netmap";
// Comparisons on a copy before the last one, made under the lock.
constexpr int UNLOCKED_UPDATE_ATTEMPTS = 3;

using MapLinkKey = std::tuple<int, uint32_t, uint32_t, uint32_t, uint32_t>;

// Looks the object up in the index, so call it without the map's mutex. Lines about a single
// object pass 0 as the second id; their format has one %ls, and the extra name is ignored.
String MapObjectName(uint32_t id)
{
   std::shared_ptr<NetObj> object = FindObjectById(id);
   return (object != nullptr) ? String(object->getName()) : String(L"unknown");
}

// Ends, interfaces and connector names have to swap together, or an interface would end up at the
// other device.
void TurnMapLinkRound(NetworkMapLink *link)
{
   std::swap(link->element1, link->element2);
   std::swap(link->interface1, link->interface2);
   std::swap(link->connectorName1, link->connectorName2);
}

// Element id to object id. Links name their ends by element and the graph by object, so comparing
// them goes through this table. Elements that are not objects get no entry.
std::unordered_map<uint32_t, uint32_t> ObjectsOfMapElements(const NetworkMapContent &content)
{
   std::unordered_map<uint32_t, uint32_t> objects;
   for (const std::unique_ptr<NetworkMapElement> &element : content.elements)
      if (auto *object = dynamic_cast<const NetworkMapObject *>(element.get()))
         objects.emplace(object->getId(), object->getObjectId());
   return objects;
}

// A missing key gives 0, which callers take as "no object" or "no element".
uint32_t LookupMapId(const std::unordered_map<uint32_t, uint32_t> &map, uint32_t key)
{
   auto found = map.find(key);
   return (found != map.end()) ? found->second : 0;
}

// Keeps a copy of the link, as counted so far, for installWork to uncount. The map's counts are
// not touched here because this work may still be thrown away.
void DropUpdateLink(MapContentWork *work, const NetworkMapLink &link)
{
   work->uncountedLinks.push_back(link);
   work->changed = true;
}
} // namespace

void (*g_beforeMapUpdateInstall)(NetworkMap *map) = nullptr;

// The caller holds m_mutex, so that content, identifiers and version belong to the same moment.
// content points into the work itself: a MapContentWork copied or moved after this call would
// still point at the old one's copy.
void NetworkMap::takeWork(MapContentWork *work) const
{
   work->copy = NetworkMapContent(m_content);
   work->content = &work->copy;
   work->deletedObjects = m_deletedObjects;
   work->nextElementId = m_nextElementId;
   work->nextLinkId = m_nextLinkId;
   work->version = m_contentVersion;
   work->updateNames = (NetObj::m_flags & MAP_DONT_UPDATE_LINK_TEXT) == 0;
}

// The caller holds m_mutex and has made sure that the content is still the one the work was taken
// from; otherwise the move would overwrite newer changes.
void NetworkMap::installWork(MapContentWork *work)
{
   // Work done directly on m_content has nothing to move, only its identifiers and counts to bring
   // in.
   if (work->content != &m_content)
   {
      m_content = std::move(work->copy);
      m_deletedObjects = std::move(work->deletedObjects);
      work->content = &m_content;
   }
   m_nextElementId = work->nextElementId;
   m_nextLinkId = work->nextLinkId;
   // The counting sets are adjusted by differences instead of being rebuilt: an updated link is in
   // both lists, as it was and as it is now, while a removed or a new one is in one of them.
   for (const NetworkMapLink &link : work->uncountedLinks)
      countLink(link, false);
   for (const NetworkMapLink &link : work->countedLinks)
      countLink(link, true);
   for (uint32_t id : work->uncountedObjects)
      MapCount(&m_referencedObjects, id, false);
   for (uint32_t id : work->countedObjects)
      MapCount(&m_referencedObjects, id, true);
   // Any other work taken before this point now fails its version check and is not installed over
   // this content.
   m_contentVersion++;
}

// Brings each graph link into the working content, updating the link already there or adding one,
// and tells whether anything changed. The elements of the graph's objects must exist by now.
bool NetworkMap::mergeLinks(MapContentWork *work, const std::vector<ObjLink> &links) const
{
   NetworkMapContent &content = *work->content;
   std::unordered_map<uint32_t, uint32_t> objectOfElement = ObjectsOfMapElements(content);
   std::unordered_map<uint32_t, uint32_t> elementOfObject;
   // Runs backwards so that the first element of an object wins: with elements 4 and 9 both
   // showing object 70, 9 is stored first and then replaced by 4.
   for (auto element = content.elements.rbegin(); element != content.elements.rend(); ++element)
      if (auto *object = dynamic_cast<const NetworkMapObject *>(element->get()))
         elementOfObject[object->getObjectId()] = object->getId();
   // Holds positions, not pointers, because adding links can reallocate the vector. Links drawn by
   // hand are indexed too, so a graph link that matches one updates it instead of being drawn
   // beside it.
   std::map<MapLinkKey, size_t> linkIndex;
   for (size_t i = 0; i < content.links.size(); i++)
   {
      const NetworkMapLink &link = content.links[i];
      linkIndex.emplace(MapLinkKey(link.type, LookupMapId(objectOfElement, link.element1), link.interface1, LookupMapId(objectOfElement, link.element2),
                                link.interface2),
                        i);
   }

   bool anyChange = false;
   for (ObjLink topologyLink : links)
   {
      auto found = linkIndex.find(MapLinkKey(topologyLink.type, topologyLink.object1, topologyLink.interface1, topologyLink.object2,
                                          topologyLink.interface2));
      if (found == linkIndex.end())
      {
         // The map may hold the link the other way round. The graph's link is then swapped, in its
         // local copy, so that update() sees both with their ends in the same order.
         found = linkIndex.find(MapLinkKey(topologyLink.type, topologyLink.object2, topologyLink.interface2, topologyLink.object1,
                                        topologyLink.interface1));
         if (found != linkIndex.end())
            topologyLink.swap();
      }
      bool added = false;
      if (found == linkIndex.end())
      {
         uint32_t element1 = LookupMapId(elementOfObject, topologyLink.object1);
         uint32_t element2 = LookupMapId(elementOfObject, topologyLink.object2);
         // Checked before an identifier is taken, so a skipped link uses none up.
         if ((element1 == 0) || (element2 == 0))
         {
            ovlog_debug_tag(UPDATE_DEBUG_TAG, 3,
                            L"NetworkMap(%ls [%u])/updateLinks: cannot add link because elements are missing for object pair (%u,%u)", name,
                            id, topologyLink.object1, topologyLink.object2);
            continue;
         }
         NetworkMapLink link(work->nextLinkId++, element1, topologyLink.interface1, element2, topologyLink.interface2, topologyLink.type);
         // This flag lets a later comparison remove the link once the graph no longer has it.
         link.flags = MAP_LINK_AUTO_GENERATED;
         link.colorSource = MAP_LINK_COLOR_SOURCE_AUTO;
         content.links.push_back(link);
         // Indexed at once, so that the same connection listed again in the graph finds this link
         // and does not add a second.
         found = linkIndex.emplace(MapLinkKey(topologyLink.type, topologyLink.object1, topologyLink.interface1, topologyLink.object2,
                                           topologyLink.interface2),
                                   content.links.size() - 1)
                     .first;
         added = true;
      }
      // The reference is taken after the push_back above, which could have invalidated an earlier
      // one. The copy keeps the link as it was counted, since update() changes it in place.
      NetworkMapLink &link = content.links[found->second];
      NetworkMapLink before = link;
      bool updated = link.update(topologyLink, work->updateNames);
      if (!added && !updated)
         continue;
      // A link added just now has no earlier state in the counts to take back.
      if (!added)
         work->uncountedLinks.push_back(before);
      work->countedLinks.push_back(link);
      work->changed = true;
      anyChange = true;
      ovlog_debug_tag(UPDATE_DEBUG_TAG, 5, L"NetworkMap(%ls [%u])/updateLinks: link %u (%u) - %u (%u) %ls", name, id, link.element1,
                      topologyLink.object1, link.element2, topologyLink.object2, added ? L"added" : L"updated");
      work->lines.push_back({added ? L"   Added link between \"%ls\" and \"%ls\"\r\n" : L"   Updated link between \"%ls\" and \"%ls\"\r\n",
                             topologyLink.object1, topologyLink.object2});
   }
   return anyChange;
}

// The order matters: links are checked while the elements of leaving objects can still be
// translated, then objects go and come, and links are merged last. Only the work is changed, and
// lines carry ids instead of names, because the last attempt runs under the map's lock.
void NetworkMap::compareWithGraph(const NetworkMapObjectList &graph, MapContentWork *work) const
{
   NetworkMapContent &content = *work->content;
   std::unordered_map<uint32_t, uint32_t> objectOfElement = ObjectsOfMapElements(content);
   // The graph's links by type, ends and interfaces, each in both orientations.
   std::map<MapLinkKey, const ObjLink *> graphLinks;
   for (const ObjLink &link : graph.getLinks())
   {
      graphLinks.emplace(MapLinkKey(link.type, link.object1, link.interface1, link.object2, link.interface2), &link);
      graphLinks.emplace(MapLinkKey(link.type, link.object2, link.interface2, link.object1, link.interface1), &link);
   }

   // Links the update drew that the graph no longer has, or has the other way round.
   std::vector<NetworkMapLink> kept;
   kept.reserve(content.links.size());
   for (NetworkMapLink &link : content.links)
   {
      // Links without this flag were not drawn by the update and stay, whatever the graph says.
      if (!(link.flags & MAP_LINK_AUTO_GENERATED))
      {
         kept.push_back(std::move(link));
         continue;
      }
      ObjLink probe;
      probe.object1 = LookupMapId(objectOfElement, link.element1);
      probe.object2 = LookupMapId(objectOfElement, link.element2);
      auto found = graphLinks.find(MapLinkKey(link.type, probe.object1, link.interface1, probe.object2, link.interface2));
      if (found != graphLinks.end())
      {
         // Both orientations find the same graph link, so its own ends tell which one is right. A
         // map link 20/2 to 10/1 is found for the graph's 10/1 to 20/2, and 20 differs from 10, so
         // it is turned. The interfaces decide when both ends are the same object.
         if ((found->second->object1 != probe.object1) || (found->second->interface1 != link.interface1))
         {
            // The counts need no correction: countLink counts both interfaces whatever their
            // order.
            TurnMapLinkRound(&link);
            work->changed = true;
         }
         kept.push_back(std::move(link));
         continue;
      }
      work->lines.push_back({L"   Link between \"%ls\" and \"%ls\" removed\r\n", probe.object1, probe.object2});
      ovlog_debug_tag(UPDATE_DEBUG_TAG, 5, L"NetworkMap(%ls [%u])/updateObjects: link %u - %u removed", name, id, link.element1, link.element2);
      DropUpdateLink(work, link);
   }
   content.links = std::move(kept);

   // The same connection drawn twice by the update.
   std::map<MapLinkKey, bool> seen;
   std::vector<NetworkMapLink> unique;
   unique.reserve(content.links.size());
   for (NetworkMapLink &link : content.links)
   {
      if (link.flags & MAP_LINK_AUTO_GENERATED)
      {
         uint32_t object1 = LookupMapId(objectOfElement, link.element1);
         uint32_t object2 = LookupMapId(objectOfElement, link.element2);
         // The smaller pair of object and interface goes first, so both directions share a key:
         // 20/2 to 10/1 and 10/1 to 20/2 both become 10, 1, 20, 2. The first link with a key
         // stays, and a different type makes a different key.
         MapLinkKey key = (std::make_pair(object1, link.interface1) <= std::make_pair(object2, link.interface2))
                           ? MapLinkKey(link.type, object1, link.interface1, object2, link.interface2)
                           : MapLinkKey(link.type, object2, link.interface2, object1, link.interface1);
         if (!seen.emplace(key, true).second)
         {
            work->lines.push_back({L"   Duplicate link between \"%ls\" and \"%ls\" removed\r\n", object1, object2});
            ovlog_debug_tag(UPDATE_DEBUG_TAG, 5, L"NetworkMap(%ls [%u])/updateObjects: duplicate link %u - %u removed", name, id,
                            link.element1, link.element2);
            DropUpdateLink(work, link);
            continue;
         }
      }
      unique.push_back(std::move(link));
   }
   content.links = std::move(unique);

   // Objects that left the graph; what an operator placed stays.
   std::unordered_set<uint32_t> shown;
   std::vector<std::unique_ptr<NetworkMapElement>> elements;
   elements.reserve(content.elements.size());
   for (std::unique_ptr<NetworkMapElement> &element : content.elements)
   {
      auto *object = dynamic_cast<const NetworkMapObject *>(element.get());
      if ((object != nullptr) && (object->getFlags() & MAP_ELEMENT_AUTO_GENERATED) && !graph.isObjectExist(object->getObjectId()))
      {
         work->lines.push_back({L"   Object \"%ls\" removed\r\n", object->getObjectId(), 0});
         ovlog_debug_tag(UPDATE_DEBUG_TAG, 5, L"NetworkMap(%ls [%u])/updateObjects: object element %u (object %u) removed", name, id,
                         object->getId(), object->getObjectId());
         work->uncountedObjects.push_back(object->getObjectId());
         bool known = false;
         // An object already in the list keeps its entry, so if two of its elements go, the place
         // of the first is remembered.
         for (const NetworkMapObjectLocation &entry : work->deletedObjects)
            known = known || (entry.objectId == object->getObjectId());
         if (!known)
         {
            // The newest entry goes to the front, so cutting the list to its limit drops entries
            // from the old end.
            work->deletedObjects.insert(work->deletedObjects.begin(), {object->getObjectId(), object->getPosX(), object->getPosY()});
            if (work->deletedObjects.size() > MAX_DELETED_MAP_OBJECTS)
               work->deletedObjects.resize(MAX_DELETED_MAP_OBJECTS);
         }
         work->changed = true;
         continue;
      }
      // Includes objects an operator placed, so that the graph does not add a second element for
      // them.
      if (object != nullptr)
         shown.insert(object->getObjectId());
      elements.push_back(std::move(element));
   }
   content.elements = std::move(elements);

   // Objects that came, at their old place when they were here before.
   const IntegerArray<uint32_t> &objects = graph.getObjects();
   for (int i = 0; i < objects.size(); i++)
   {
      uint32_t objectId = objects.get(i);
      if (shown.count(objectId) != 0)
         continue;
      auto element = std::make_unique<NetworkMapObject>(work->nextElementId++, objectId, MAP_ELEMENT_AUTO_GENERATED);
      for (auto entry = work->deletedObjects.begin(); entry != work->deletedObjects.end(); ++entry)
      {
         if (entry->objectId == objectId)
         {
            element->setPosition(entry->posX, entry->posY);
            // Once back on the map the object has a live position, so its remembered one goes. The
            // erase invalidates the iterator, hence the break.
            work->deletedObjects.erase(entry);
            break;
         }
      }
      ovlog_debug_tag(UPDATE_DEBUG_TAG, 5, L"NetworkMap(%ls [%u])/updateObjects: new object %u (element ID %u) added", name, id, objectId,
                      element->getId());
      work->lines.push_back({L"   Object \"%ls\" added\r\n", objectId, 0});
      work->countedObjects.push_back(objectId);
      content.elements.push_back(std::move(element));
      // Guards against an object listed twice in the graph.
      shown.insert(objectId);
      work->changed = true;
   }

   // Comes last because links to objects added just above need their new elements. The result is
   // not needed: work->changed already records it.
   mergeLinks(work, graph.getLinks());
}

void NetworkMap::updateObjects(const NetworkMapObjectList &graph)
{
   ovlog_debug_tag(UPDATE_DEBUG_TAG, 5, L"NetworkMap(%ls [%u]): updateObjects called", name, id);
   if (ovlog_get_debug_level_tag(UPDATE_DEBUG_TAG) > 6)
      graph.dumpToLog();

   MapContentWork work;
   bool installed = false;
   for (int attempt = 0; (attempt < UNLOCKED_UPDATE_ATTEMPTS) && !installed; attempt++)
   {
      // Starts from nothing, or the lines and count changes of the rejected attempt would be
      // applied and reported again.
      work = MapContentWork();
      {
         LockGuard guard(m_mutex);
         takeWork(&work);
      }
      compareWithGraph(graph, &work);
      if (g_beforeMapUpdateInstall != nullptr)
         g_beforeMapUpdateInstall(this);
      LockGuard guard(m_mutex);
      // An equal version means the content was not changed while the comparison ran without the
      // lock. The attempt counts as installed even if it found nothing to change, which ends the
      // loop.
      if (work.version == m_contentVersion)
      {
         if (work.changed)
            installWork(&work);
         installed = true;
      }
      else
      {
         ovlog_debug_tag(UPDATE_DEBUG_TAG, 6, L"NetworkMap(%ls [%u])/updateObjects: content changed during update, comparing again", name, id);
      }
   }
   if (!installed)
   {
      // Three attempts have been overtaken by other changes. With the lock held from copy to
      // install nothing can come between, so no version check is needed, at the price of blocking
      // others meanwhile.
      work = MapContentWork();
      LockGuard guard(m_mutex);
      takeWork(&work);
      compareWithGraph(graph, &work);
      if (work.changed)
         installWork(&work);
   }
   if (work.changed)
      setModified(CHANGE_MAP_CONTENT);
   // Naming the objects costs two look-ups a line: only for someone who reads them.
   bool linesWanted = (m_pollRequestor != nullptr) || hasPollerMessageBuffers();
   for (const MapPollerLine &line : linesWanted ? work.lines : std::vector<MapPollerLine>())
      sendPollerMsg(line.format, MapObjectName(line.object1).cstr(), MapObjectName(line.object2).cstr());
   ovlog_debug_tag(UPDATE_DEBUG_TAG, 5, L"NetworkMap(%ls): updateObjects completed", name);
}
