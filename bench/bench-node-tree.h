// The tree the high-availability benchmarks change and replay: nodes with
// one interface each, in one container under the infrastructure root, saved
// once through the syncer. The roots must exist (InitObjects).
#pragma once

#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-roots.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>
#include <ovdb.h>

#include <memory>
#include <string>
#include <vector>

// Each node followed by its interface.
inline std::vector<std::shared_ptr<NetObj>> BuildNodeTree(int nodes)
{
   auto container = std::make_shared<Container>(L"bench nodes");
   NetObjInsert(container, true, false);
   NetObj::linkObjects(g_infrastructureServiceRoot, container);
   std::vector<std::shared_ptr<NetObj>> objects;
   for (int n = 0; n < nodes; n++)
   {
      std::wstring address = L"10." + std::to_wstring(n / 65536 + 1) + L"." + std::to_wstring((n / 256) % 256) + L"." + std::to_wstring(n % 256);
      auto node = std::make_shared<Node>((L"node-" + std::to_wstring(n)).c_str(), InetAddress::parse(address.c_str()), 0);
      NetObjInsert(node, true, false);
      NetObj::linkObjects(container, node);
      auto iface = std::make_shared<Interface>((L"eth-" + std::to_wstring(n)).c_str(), node->getId(), 0);
      NetObjInsert(iface, true, false);
      NetObj::linkObjects(node, iface);
      objects.push_back(node);
      objects.push_back(iface);
   }
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveObjects(hdb, -1, true);
   DBConnectionPoolReleaseConnection(hdb);
   return objects;
}

inline void MarkChanged(const std::vector<std::shared_ptr<NetObj>> &objects)
{
   for (const std::shared_ptr<NetObj> &object : objects)
      object->setModified(CHANGE_PROPERTIES, false);
}

// What the active node's journal holds after the objects were saved.
inline std::vector<HAJournalEntry> SavedEntries(const std::vector<std::shared_ptr<NetObj>> &objects)
{
   std::vector<HAJournalEntry> entries;
   for (const std::shared_ptr<NetObj> &object : objects)
      entries.push_back({static_cast<int64_t>(entries.size() + 1), HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, object->getId(),
                         object->getObjectClass()});
   return entries;
}
