// The node's ICMP statistic collectors, one per poll target ("PRI" for the
// primary address), under the node's mutex.
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-usable-address.h"
#include "node-persistence-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>

// Collectors sit in a map keyed by target name, which the ICMP poll fills and the getters here
// read, both under m_mutex. Loading restores that map and the list of extra target addresses from
// the database. Saving has two stages: rows are written first, and a collector is marked as stored
// only by a callback after the commit, so a failed transaction leaves it unmarked. The node's
// polling setting decides whether collectors are loaded and included in a full save.
bool Node::isIcmpStatCollectionEnabled() const
{
   // 1 turns collection on for this node, 0 follows the server flag, and any other value turns it
   // off: with 2 the result is false even when the flag is set.
   int setting = getIcmpPolling();
   return setting == 1 || (setting == 0 && IsServerFlagSet(AF_COLLECT_ICMP_STATISTICS));
}

StringList Node::getIcmpStatCollectors() const
{
   LockGuard guard(m_mutex);
   StringList targets;
   for (const auto &[target, collector] : m_icmp.statCollectors)
      targets.add(target.c_str());
   return targets;
}

// Lets callers of getIcmpStatistics pass null for figures they do not need.
static void SetIfWanted(uint32_t *output, uint32_t value)
{
   if (output != nullptr)
      *output = value;
}

// An unknown target and a collector without data both give false, with every wanted output set to
// 0. Only the return value tells such a 0 from a measured one.
bool Node::getIcmpStatistics(const wchar_t *target, uint32_t *last, uint32_t *min, uint32_t *max, uint32_t *average, uint32_t *loss,
                             uint32_t *jitter) const
{
   LockGuard guard(m_mutex);
   auto it = m_icmp.statCollectors.find(target);
   // Points into the map without owning the collector, so it is used only while the guard is held.
   const IcmpStatCollector *c = (it != m_icmp.statCollectors.end() && !it->second->isEmpty()) ? it->second.get() : nullptr;
   SetIfWanted(last, (c != nullptr) ? c->last() : 0);
   SetIfWanted(min, (c != nullptr) ? c->minimum() : 0);
   SetIfWanted(max, (c != nullptr) ? c->maximum() : 0);
   SetIfWanted(average, (c != nullptr) ? c->average() : 0);
   SetIfWanted(loss, (c != nullptr) ? static_cast<uint32_t>(c->packetLoss()) : 0);
   SetIfWanted(jitter, (c != nullptr) ? c->jitter() : 0);
   return c != nullptr;
}

// Reaches just the collectors that exist now; recordIcmpResult reads ICMP.StatisticPeriod itself
// when it creates one later.
void Node::updateIcmpStatisticPeriod(uint32_t period)
{
   LockGuard guard(m_mutex);
   for (auto &[target, collector] : m_icmp.statCollectors)
      collector->resize(static_cast<int>(period));
}

// Called while the node loads, before anyone else can reach it. A collector
// that cannot be read is skipped; a failed select ends the load, logged with
// the node's id as every failed load step is.
bool NodePersistence::loadIcmpStatCollectors(Node &node, db_handle_t *hdb)
{
   // Disabled collection counts as a successful load and creates no collectors, not even the one
   // for PRI.
   if (!node.isIcmpStatCollectionEnabled())
      return true;
   db_result_t *result = SelectOnObject(hdb, node.id, L"SELECT poll_target FROM icmp_statistics WHERE object_id=?");
   if (result == nullptr)
   {
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load ICMP statistics for node %ls [%u]", node.getName(), node.id);
      return false;
   }
   int period = ConfigReadIntEx(hdb, L"ICMP.StatisticPeriod", 60);
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      String target = DBGetFieldAsString(result, row, 0);
      IcmpStatCollector *collector = IcmpStatCollector::loadFromDatabase(hdb, node.id, target.cstr(), period);
      // The map's unique_ptr takes ownership here; a second row for the same target would replace
      // the first collector.
      if (collector != nullptr)
         node.m_icmp.statCollectors[target.cstr()].reset(collector);
      else
         ovlog_debug_tag(L"poll.icmp", 3, L"Cannot load ICMP statistic collector %ls for node %ls [%u]", target.cstr(), node.getName(),
                         node.id);
   }
   DBFreeResult(result);
   // Guarantees a PRI collector after a successful load with collection enabled, even when its row
   // is absent or unreadable, so it is listed before the first ping.
   if (node.m_icmp.statCollectors.find(L"PRI") == node.m_icmp.statCollectors.end())
      node.m_icmp.statCollectors[L"PRI"] = std::make_unique<IcmpStatCollector>(period);
   return true;
}

bool NodePersistence::loadIcmpTargets(Node &node, db_handle_t *hdb)
{
   db_result_t *result = SelectOnObject(hdb, node.id, L"SELECT ip_addr FROM icmp_target_address_list WHERE node_id=?");
   if (result == nullptr)
   {
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load ICMP target addresses for node %ls [%u]", node.getName(), node.id);
      return false;
   }
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      InetAddress address = DBGetFieldInetAddr(result, row, 0);
      if (IsUsableUnicastAddress(address))
         node.m_icmp.targets.add(address);
   }
   DBFreeResult(result);
   return true;
}

bool NodePersistence::saveIcmpStatCollectors(Node &node, db_handle_t *hdb, bool onlyChanged)
{
   struct Written
   {
      std::wstring target;
      uint64_t serial;
      uint64_t changes;
   };
   std::vector<Written> written;
   {
      LockGuard guard(node.m_mutex);
      for (const auto &[target, collector] : node.m_icmp.statCollectors)
      {
         // saveIcmpData passes false for onlyChanged because it has just deleted all the rows, so
         // unchanged collectors must be written again too.
         if (onlyChanged && collector->isStoredAsIs())
            continue;
         if (!collector->saveToDatabase(hdb, node.id, target.c_str()))
            return false;
         // Remembers which collector was written and at what change count. If the count goes from
         // 12 to 13 before the commit, markStored still gets 12.
         written.push_back({target, collector->serial(), collector->changeCount()});
      }
   }
   if (written.empty())
      return true;
   node.afterCommit(hdb,
                    [written = std::move(written)](NetObj &object)
                    {
                       Node &saved = static_cast<Node &>(object);
                       LockGuard guard(saved.m_mutex);
                       for (const Written &w : written)
                       {
                          auto it = saved.m_icmp.statCollectors.find(w.target);
                          // A collector that has since taken the same target name under another
                          // serial was not the one written, so it is not marked.
                          if ((it != saved.m_icmp.statCollectors.end()) && (it->second->serial() == w.serial))
                             it->second->markStored(w.changes);
                       }
                    });
   return true;
}

bool NodePersistence::saveIcmpData(Node &node, db_handle_t *hdb)
{
   // The old rows go first, then the current ones are inserted. With collection disabled the
   // statistics rows are deleted and not written back.
   if (!ExecuteQueryOnObject(hdb, node.id, L"DELETE FROM icmp_statistics WHERE object_id=?") ||
       (node.isIcmpStatCollectionEnabled() && !saveIcmpStatCollectors(node, hdb, false)) ||
       !ExecuteQueryOnObject(hdb, node.id, L"DELETE FROM icmp_target_address_list WHERE node_id=?"))
      return false;
   // Locked only from here on, since saveIcmpStatCollectors takes the same mutex itself.
   LockGuard guard(node.m_mutex);
   return InsertRowsOf(hdb, L"INSERT INTO icmp_target_address_list (node_id,ip_addr) VALUES (?,?)", node.id, node.m_icmp.targets.size(),
                       [&node](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_VARCHAR, node.m_icmp.targets.get(i)); });
}
