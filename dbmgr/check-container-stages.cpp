// Checker stages over containers, subnets, templates and the properties
// rows: membership cycles, subnets defined twice, template mappings of
// deleted objects, missing timestamps and memberships of missing children.
#include "checker.h"
#include <ovterminal.h>
#include <algorithm>
#include <map>
#include <unordered_set>

namespace
{
// Maps a container id to the ids of its direct members. Objects that contain nothing have no
// entry.
typedef std::map<uint32_t, std::vector<uint32_t>> MembershipMap;

// Strongly connected components of the membership graph, iteratively.
class CycleFinder
{
   // Held by reference, so the map must outlive the finder and stay unchanged while it runs.
   const MembershipMap &m_children;
   std::map<uint32_t, int> m_index;
   // The smallest visit number known to be reachable from an object within the open part of the
   // graph. An object whose value still equals its own visit number when it is finished is the
   // root of a component.
   std::map<uint32_t, int> m_lowLink;
   std::vector<uint32_t> m_stack;
   // Mirrors m_stack for quick lookup. Both must be changed together, as visit() and
   // closeComponent() do.
   std::unordered_set<uint32_t> m_onStack;
   int m_next = 0;

   const std::vector<uint32_t> *childrenOf(uint32_t id) const
   {
      auto entry = m_children.find(id);
      return (entry != m_children.end()) ? &entry->second : nullptr;
   }

   void visit(uint32_t id)
   {
      m_index[id] = m_lowLink[id] = m_next++;
      m_stack.push_back(id);
      m_onStack.insert(id);
   }

   void report(const std::vector<uint32_t> &component)
   {
      const std::vector<uint32_t> *own = childrenOf(component[0]);
      // A component of one object is a cycle only if the object lists itself as a member. Without
      // this test every ordinary leaf would be reported.
      bool selfMember = (component.size() == 1) && (own != nullptr) && std::count(own->begin(), own->end(), component[0]) > 0;
      if (component.size() < 2 && !selfMember)
         return;
      std::vector<uint32_t> members = component;
      // Sorting gives a stable order in the message and is required by the binary search below.
      std::sort(members.begin(), members.end());
      StringBuffer edges;
      for (uint32_t member : members)
      {
         const std::vector<uint32_t> *children = childrenOf(member);
         if (children == nullptr)
            continue;
         for (uint32_t child : *children)
         {
            // Only edges that stay inside the component belong to the cycle. With 1 -> 2, 2 -> 1
            // and 2 -> 5, the component is {1, 2} and the edge to 5 is left out.
            if (!std::binary_search(members.begin(), members.end(), child))
               continue;
            if (!edges.isEmpty())
               edges.append(L", ");
            edges.append(String::format(L"%u -> %u", member, child));
         }
      }
      g_dbCheckErrors++;
      WriteToTerminalEx(L"\nContainer membership cycle among objects %ls (%ls)\n", JoinIds(members).cstr(), edges.cstr());
   }

   // The objects above the root on the stack, and the root itself, form one component. The root
   // must still be on the stack, or the loop would run past its bottom.
   void closeComponent(uint32_t root)
   {
      std::vector<uint32_t> component;
      uint32_t member;
      do
      {
         member = m_stack.back();
         m_stack.pop_back();
         m_onStack.erase(member);
         component.push_back(member);
      } while (member != root);
      report(component);
   }

 public:
   explicit CycleFinder(const MembershipMap &children) : m_children(children) {}

   void search(uint32_t start)
   {
      // Each entry holds an object and the position of the next member to look at, which is what a
      // recursive version would keep in its call frame.
      std::vector<std::pair<uint32_t, size_t>> work = {{start, 0}};
      visit(start);
      while (!work.empty())
      {
         // These names are references into the vector. The push_back below may invalidate them, so
         // neither is used after it and the position is advanced before it.
         auto &[id, position] = work.back();
         const std::vector<uint32_t> *children = childrenOf(id);
         if ((children != nullptr) && (position < children->size()))
         {
            uint32_t child = (*children)[position++];
            if (m_index.find(child) == m_index.end())
            {
               visit(child);
               work.push_back({child, 0});
            }
            else if (m_onStack.count(child) > 0)
            {
               // The member is still open, so this edge leads back into the current component.
               // Members already closed are ignored, because they belong to a component that has
               // been reported or dismissed.
               m_lowLink[id] = std::min(m_lowLink[id], m_index[child]);
            }
            continue;
         }
         // Copied because id refers to the entry that pop_back destroys.
         uint32_t done = id;
         work.pop_back();
         // A finished object hands its value to its parent. For 1 -> 2 -> 3 -> 1 with visit
         // numbers 0, 1 and 2, object 3 gets 0 from the edge back to 1, then passes it to 2 and on
         // to 1. Only object 1 keeps a value equal to its number, so it closes the component {1,
         // 2, 3}.
         if (!work.empty())
            m_lowLink[work.back().first] = std::min(m_lowLink[work.back().first], m_lowLink[done]);
         if (m_lowLink[done] == m_index[done])
            closeComponent(done);
      }
   }

   bool visited(uint32_t id) const { return m_index.find(id) != m_index.end(); }
};

// An empty list alone is ambiguous, so ok tells a failed select from one that found no rows.
std::vector<uint32_t> SelectIds(const wchar_t *query, bool *ok)
{
   std::vector<uint32_t> ids;
   db_result_t *result = GuardedSelect(query);
   *ok = result != nullptr;
   if (result != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(result); row++)
         ids.push_back(DBGetFieldUInt32(result, row, 0));
      DBFreeResult(result);
   }
   return ids;
}

// Prefers the first subnet whose flags have the 0x20000 bit set, and otherwise takes the first
// row. As the caller sorts by id, that is the lowest id in either case. The result must hold at
// least one row.
uint32_t ChooseTargetSubnet(db_result_t *subnets)
{
   for (int row = 0; row < DBGetNumRows(subnets); row++)
   {
      if (DBGetFieldUInt32(subnets, row, 1) & 0x20000)
         return DBGetFieldUInt32(subnets, row, 0);
   }
   return DBGetFieldUInt32(subnets, 0, 0);
}

// Moves the node links of every other subnet to the target; false at the first failed statement.
bool MergeSubnets(uint32_t target, const std::vector<uint32_t> &subnets)
{
   bool ok;
   std::vector<uint32_t> targetNodes = SelectIds(String::format(L"SELECT node_id FROM nsmap WHERE subnet_id=%u", target), &ok);
   if (!ok)
      return false;
   for (uint32_t subnet : subnets)
   {
      if (subnet == target)
         continue;
      std::vector<uint32_t> nodes = SelectIds(String::format(L"SELECT node_id FROM nsmap WHERE subnet_id=%u", subnet), &ok);
      if (!ok)
         return false;
      for (uint32_t node : nodes)
      {
         // A node already linked to the target is not inserted again. If target 10 has nodes 1 and
         // 2 and subnet 11 has nodes 2 and 3, only node 3 is added, and then the links of 11 are
         // deleted. Added nodes join targetNodes, so a third subnet with node 3 does not insert it
         // twice.
         if (std::count(targetNodes.begin(), targetNodes.end(), node) > 0)
            continue;
         if (!CheckGuard() || !SQLQuery(String::format(L"INSERT INTO nsmap (subnet_id,node_id) VALUES (%u,%u)", target, node)))
            return false;
         targetNodes.push_back(node);
      }
      // The old links go only after the target has received them, and the subnet is marked as
      // deleted last.
      if (!CheckGuard() || !SQLQuery(String::format(L"DELETE FROM nsmap WHERE subnet_id=%u", subnet)) || !CheckGuard() ||
          !SQLQuery(String::format(L"UPDATE object_properties SET is_deleted=1 WHERE object_id=%u", subnet)))
         return false;
   }
   return true;
}

// Returns false only if the subnets cannot be read, which ends the caller's loop. A declined
// question or a failed merge returns true, so the next group is still examined. The group counts
// as one error however many subnets it has, and as a fix only when the whole merge succeeds.
bool CheckSubnetGroup(const String &address, int32_t netmask, uint32_t zone)
{
   db_result_t *subnets = GuardedSelect(String::format(
       L"SELECT s.id,p.flags FROM subnets s INNER JOIN object_properties p ON p.object_id=s.id WHERE p.is_deleted=0 AND s.ip_addr=%ls AND "
       L"s.ip_netmask=%d AND s.zone_guid=%u ORDER BY s.id",
       DBPrepareString(g_dbHandle, address).cstr(), netmask, zone));
   if (subnets == nullptr)
      return false;
   uint32_t target = ChooseTargetSubnet(subnets);
   std::vector<uint32_t> ids;
   for (int row = 0; row < DBGetNumRows(subnets); row++)
      ids.push_back(DBGetFieldUInt32(subnets, row, 0));
   DBFreeResult(subnets);
   g_dbCheckErrors++;
   if (GetYesNoEx(
           L"Subnet %ls/%d in zone %u is defined by objects %ls. Move node links to subnet [%u] and mark other subnet objects as deleted?",
           address.cstr(), netmask, zone, JoinIds(ids).cstr(), target) &&
       MergeSubnets(target, ids))
      g_dbCheckFixes++;
   return true;
}

void RemoveMisplacedBinding(uint32_t templateId, uint32_t node)
{
   if (!SQLQuery(String::format(L"DELETE FROM dct_node_map WHERE template_id=%u AND node_id=%u", templateId, node)))
      return;
   // The node may already be a member of the container, in which case dropping the template
   // mapping is enough and a second membership row would be a duplicate.
   db_result_t *member =
       SQLSelect(String::format(L"SELECT * FROM container_members WHERE container_id=%u AND object_id=%u", templateId, node));
   if (member != nullptr)
   {
      if (DBGetNumRows(member) == 0)
         SQLQuery(String::format(L"INSERT INTO container_members (container_id,object_id) VALUES (%u,%u)", templateId, node));
      DBFreeResult(member);
   }
   g_dbCheckFixes++;
}
} // namespace

void CheckContainerMembershipCycles()
{
   StartStage(L"Container membership cycles", 1);
   db_result_t *rows = GuardedSelect(L"SELECT container_id,object_id FROM container_members ORDER BY container_id,object_id");
   if (rows != nullptr)
   {
      MembershipMap children;
      for (int row = 0; row < DBGetNumRows(rows); row++)
         children[DBGetFieldUInt32(rows, row, 0)].push_back(DBGetFieldUInt32(rows, row, 1));
      DBFreeResult(rows);
      CycleFinder finder(children);
      for (const auto &entry : children)
      {
         // Objects reached from an earlier start are already numbered. Searching from them again
         // would give them new numbers and could report a cycle twice.
         if (!finder.visited(entry.first))
            finder.search(entry.first);
      }
   }
   EndStage();
}

void CheckDuplicateSubnets()
{
   StartStage(L"Duplicate subnets", 1);
   db_result_t *groups =
       GuardedSelect(L"SELECT s.ip_addr,s.ip_netmask,s.zone_guid FROM subnets s INNER JOIN object_properties p ON p.object_id=s.id WHERE "
                     L"p.is_deleted=0 GROUP BY "
                     L"s.ip_addr,s.ip_netmask,s.zone_guid HAVING count(*) > 1 ORDER BY s.zone_guid,s.ip_addr,s.ip_netmask");
   if (groups != nullptr)
   {
      for (int row = 0; (row < DBGetNumRows(groups)) && CheckGuard(); row++)
      {
         if (!CheckSubnetGroup(DBGetFieldAsString(groups, row, 0), DBGetFieldInt32(groups, row, 1), DBGetFieldUInt32(groups, row, 2)))
            break;
      }
      DBFreeResult(groups);
   }
   EndStage();
}

void CheckTemplateMapping()
{
   StartStage(L"Template mapping", 1);
   db_result_t *mappings = SQLSelect(L"SELECT template_id,node_id FROM dct_node_map ORDER BY template_id");
   if (mappings != nullptr)
   {
      std::vector<uint32_t> targetList;
      GetDataCollectionTargets(&targetList);
      std::unordered_set<uint32_t> targets(targetList.begin(), targetList.end());
      // The two questions alternate within one loop, so each keeps its own bulk answer. Agreeing
      // to delete all dead mappings then does not also agree to move the misplaced ones.
      BulkAnswer deleteAnswer, moveAnswer;
      SetStageWorkTotal(DBGetNumRows(mappings));
      for (int row = 0; row < DBGetNumRows(mappings); row++)
      {
         uint32_t templateId = DBGetFieldUInt32(mappings, row, 0);
         uint32_t node = DBGetFieldUInt32(mappings, row, 1);
         if (targets.count(node) == 0)
         {
            g_dbCheckErrors++;
            // The template id decides the repair: if it names a row in object_containers, the row
            // is a container membership stored in the wrong table and is moved, otherwise the
            // mapping is deleted.
            if (!IsDatabaseRecordExist(g_dbHandle, L"object_containers", L"id", templateId))
            {
               if (GetYesNoEx(deleteAnswer, L"Template %u [%ls] mapped to non-existent object %u. Delete this mapping?", templateId,
                              ObjectNameOrId(templateId).cstr(), node))
                  RepairWith(String::format(L"DELETE FROM dct_node_map WHERE template_id=%u AND node_id=%u", templateId, node));
            }
            else if (GetYesNoEx(moveAnswer, L"Found possibly misplaced object binding %u to %u. Fix it?", templateId, node))
            {
               RemoveMisplacedBinding(templateId, node);
            }
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(mappings);
   }
   EndStage();
}

void CheckObjectProperties()
{
   StartStage(L"Object properties", 1);
   db_result_t *rows = SQLSelect(L"SELECT object_id,name,last_modified FROM object_properties");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         // Zero marks a timestamp that was not set. The repair stores the current time in seconds.
         if (DBGetFieldInt64(rows, row, 2) == 0)
         {
            uint32_t id = DBGetFieldUInt32(rows, row, 0);
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Object %d [%ls] has invalid timestamp. Fix it?", id, DBGetFieldAsString(rows, row, 1).cstr()))
               RepairWith(String::format(L"UPDATE object_properties SET last_modified=%lld WHERE object_id=%d",
                                         static_cast<long long>(CheckTimeSeconds()), id));
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

void CheckContainerMembership()
{
   StartStage(L"Container membership", 1);
   db_result_t *members = SQLSelect(L"SELECT object_id,container_id FROM container_members");
   db_result_t *objects = SQLSelect(L"SELECT object_id FROM object_properties ORDER BY object_id");
   // Both lists are required. With the object list missing, known would be empty and every
   // membership would look broken.
   if (members != nullptr && objects != nullptr)
   {
      std::vector<uint32_t> known;
      for (int row = 0; row < DBGetNumRows(objects); row++)
         known.push_back(DBGetFieldUInt32(objects, row, 0));
      // The binary search needs the order of the unsigned values in memory, so the list is sorted
      // here regardless of the order the query delivered.
      std::sort(known.begin(), known.end());
      SetStageWorkTotal(DBGetNumRows(members));
      for (int row = 0; row < DBGetNumRows(members); row++)
      {
         uint32_t child = DBGetFieldUInt32(members, row, 0);
         uint32_t container = DBGetFieldUInt32(members, row, 1);
         if (!std::binary_search(known.begin(), known.end(), child))
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Container %u contains non-existing child %u. Fix it?", container, child))
               RepairWith(String::format(L"DELETE FROM container_members WHERE object_id=%u AND container_id=%u", child, container));
         }
         UpdateStageProgress(1);
      }
   }
   // Either select may have failed alone, so each result is released on its own.
   if (members != nullptr)
      DBFreeResult(members);
   if (objects != nullptr)
      DBFreeResult(objects);
   EndStage();
}
