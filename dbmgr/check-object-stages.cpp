// Checker stages over the object tables as a whole: every object of a class
// table has its properties row, every properties row has an object, and no
// identifier or GUID is used twice.
#include "checker.h"
#include <ovterminal.h>
#include <ovuuid.h>
#include <ctime>
#include <map>
#include <set>

namespace
{
// One class table: its SQL name, the words used in messages and in created names, and one id that
// may lack a properties row. An exemptId of 0 means no exemption.
struct ObjectClassTable
{
   const wchar_t *table;
   const wchar_t *description;
   uint32_t exemptId;
};

// The position in this list becomes table_order in ObjectUnion, and so the order in which a
// duplicate's tables are named. Objects of a class table left out of this list would look like
// orphans to CheckOrphanObjectProperties.
const ObjectClassTable s_classTables[] = {
    {L"zones", L"zone", 4},
    {L"conditions", L"condition", 0},
    {L"subnets", L"subnet", 0},
    {L"racks", L"rack", 0},
    {L"chassis", L"chassis", 0},
    {L"mobile_devices", L"mobile device", 0},
    {L"sensors", L"sensor", 0},
    {L"cloud_domains", L"cloud domain", 0},
    {L"resources", L"resource", 0},
    {L"traffic_observers", L"traffic observer", 0},
    {L"observation_points", L"observation point", 0},
    {L"nodes", L"node", 0},
    {L"access_points", L"access point", 0},
    {L"interfaces", L"interface", 0},
    {L"network_services", L"network service", 0},
    {L"vpn_connectors", L"VPN connector", 0},
    {L"clusters", L"cluster", 0},
    {L"facilities", L"facility", 0},
    {L"power_domains", L"power domain", 0},
    {L"cooling_zones", L"cooling zone", 0},
    {L"rooms", L"room", 0},
    {L"assets", L"asset", 0},
    {L"templates", L"template", 0},
    {L"network_maps", L"network map", 0},
    {L"dashboards", L"dashboard", 0},
    {L"dashboard_templates", L"dashboard template", 0},
    {L"business_services", L"business service", 0},
    {L"business_service_prototypes", L"business service prototype", 0},
    {L"object_containers", L"container", 0},
};

// Container classes whose objects also have a row in a table of their own.
struct ContainerClassTable
{
   int32_t objectClass;
   const wchar_t *table;
};

// Each table named here is in s_classTables too. CheckClassTable relies on that: a container it
// leaves out of the object_containers pass is examined in the pass over its own table.
const ContainerClassTable s_containerClasses[] = {
    {15, L"business_service_prototypes"},
    {23, L"dashboards"},
    {24, L"dashboard_templates"},
    {28, L"business_services"},
    {32, L"racks"},
    {42, L"facilities"},
    {43, L"power_domains"},
    {44, L"cooling_zones"},
    {45, L"rooms"},
};

// Builds a parenthesised derived table of the ids in all class tables; the caller adds the alias.
// UNION ALL matters: a plain UNION would merge equal ids in the untagged form, and the count in
// CheckDuplicateObjectIds would never exceed 1.
String ObjectUnion(bool tagged)
{
   StringBuffer text;
   text.append(L"(");
   int order = 0;
   for (const ObjectClassTable &t : s_classTables)
   {
      if (order > 0)
         text.append(L" UNION ALL ");
      // The tagged form starts with SELECT id,'zones' AS t,0 AS table_order FROM zones. The number
      // lets a query sort by list position, where sorting by t would be alphabetical.
      if (tagged)
         text.append(String::format(L"SELECT id,'%ls' AS t,%d AS table_order FROM %ls", t.table, order, t.table));
      else
         text.append(String::format(L"SELECT id FROM %ls", t.table));
      order++;
   }
   text.append(L")");
   return text;
}

// Null for a class that has no table of its own, and also for the -1 that callers pass when no
// class is known.
const wchar_t *ContainerClassTableName(int32_t objectClass)
{
   for (const ContainerClassTable &c : s_containerClasses)
   {
      if (c.objectClass == objectClass)
         return c.table;
   }
   return nullptr;
}

// Inserts a placeholder row with a new GUID and the same time for creation and modification; rack
// 120 becomes lost_rack_120. Values match the column list by position, so both must change
// together. The description stands inside a quoted SQL literal, so descriptions in s_classTables
// must not contain an apostrophe.
void CreateLostProperties(const ObjectClassTable &t, uint32_t id)
{
   int64_t now = CheckTimeSeconds();
   String guid = uuid::generate().toString();
   RepairWith(String::format(
       L"INSERT INTO object_properties "
       L"(object_id,guid,name,status,is_deleted,is_hidden,inherit_access_rights,last_modified,status_calc_alg,"
       L"status_prop_alg,status_fixed_val,status_shift,status_translation,status_single_threshold,status_thresholds,location_type,latitude,"
       L"longitude,location_accuracy,location_timestamp,map_image,drilldown_object_id,state_before_maint,maint_event_id,flags,state,"
       L"category,"
       L"creation_time,maint_initiator,asset_id) VALUES "
       L"(%u,'%ls','lost_%ls_%u',5,0,0,1,%lld,0,0,0,0,0,0,'00000000',0,'0.000000','0.000000',0,0,"
       L"'00000000-0000-0000-0000-000000000000',0,'0',0,0,0,0,%lld,0,0)",
       id, guid.cstr(), t.description, id, static_cast<long long>(now), static_cast<long long>(now)));
}

void CheckClassTable(const ObjectClassTable &t)
{
   ResetBulkYesNo();
   StringBuffer query;
   query.append(
       String::format(L"SELECT o.id FROM %ls o LEFT OUTER JOIN object_properties p ON p.object_id = o.id WHERE p.name IS NULL", t.table));
   // Without this exclusion a rack missing its properties would be counted twice, once from racks
   // and once from here. Both conditions are needed: a container of class 32 with no row in racks
   // stays in the query, because no other pass would find it.
   if (!wcscmp(t.table, L"object_containers"))
   {
      for (const ContainerClassTable &c : s_containerClasses)
         query.append(
             String::format(L" AND NOT (o.object_class=%d AND EXISTS (SELECT 1 FROM %ls e WHERE e.id=o.id))", c.objectClass, c.table));
   }
   db_result_t *result = GuardedSelect(query);
   if (result == nullptr)
      return;
   for (int row = 0; (row < DBGetNumRows(result)) && CheckGuard(); row++)
   {
      uint32_t id = DBGetFieldUInt32(result, row, 0);
      // The test for 0 keeps tables without an exemption from skipping an object whose id really
      // is 0.
      if (id == t.exemptId && id != 0)
         continue;
      g_dbCheckErrors++;
      // The guard is checked again after the answer, because it may fail while the question waits
      // for the operator.
      if (GetYesNoEx(L"Missing %ls object %d properties. Create?", t.description, id) && CheckGuard())
         CreateLostProperties(t, id);
   }
   DBFreeResult(result);
}

// A group of rows with one identifier: the pair of a container of a class
// kept in its own table and that table's row is not a duplicate.
void ReportDuplicateGroup(uint32_t id, const std::vector<String> &tables, int32_t containerClass)
{
   const wchar_t *ownTable = ContainerClassTableName(containerClass);
   // Container 120 of class 32 found in racks and object_containers is the expected pair. If nodes
   // holds 120 as well, the group has three tables and is reported.
   if (tables.size() == 2 && ownTable != nullptr && (tables[0] == ownTable || tables[1] == ownTable))
      return;
   StringBuffer list;
   for (const String &table : tables)
   {
      if (!list.isEmpty())
         list.append(L", ");
      list.append(table);
      if (table == L"object_containers" && containerClass >= 0)
         list.append(String::format(L" (class %d)", containerClass));
   }
   g_dbCheckErrors++;
   WriteToTerminalEx(L"\nObject ID %u is used by %ls\n", id, list.cstr());
}
} // namespace

// The reference stages look most objects up in object_properties, so an object without that row
// looks deleted to them. Properties created here before those stages run keep its dependent rows
// from being offered for deletion.
void CheckObjectClassCoverage()
{
   StartStage(L"Object class coverage", sizeof(s_classTables) / sizeof(s_classTables[0]));
   for (const ObjectClassTable &t : s_classTables)
   {
      if (!CheckGuard())
         break;
      CheckClassTable(t);
      UpdateStageProgress(1);
   }
   EndStage();
}

void CheckOrphanObjectProperties()
{
   StartStage(L"Object properties without object", 1);
   db_result_t *result = GuardedSelect(L"SELECT p.object_id,p.name FROM object_properties p LEFT OUTER JOIN " + ObjectUnion(false) +
                                       L" u ON u.id=p.object_id WHERE u.id IS NULL ORDER BY p.object_id");
   if (result != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(result); row++)
      {
         uint32_t id = DBGetFieldUInt32(result, row, 0);
         // Built-in objects may have properties without a row in a class table, so they are not
         // orphans.
         if (IsBuiltInObject(id))
            continue;
         wchar_t name[64];
         DBGetField(result, row, 1, name, 64);
         g_dbCheckErrors++;
         WriteToTerminalEx(L"\nObject properties [%u] (\"%ls\") have no object of any known class\n", id, name);
      }
      DBFreeResult(result);
   }
   EndStage();
}

void CheckDuplicateObjectIds()
{
   StartStage(L"Duplicate object IDs", 1);
   // The inner query finds ids that occur more than once over all class tables, and the outer one
   // lists each table holding them. Sorting by id first keeps a group's rows adjacent, which the
   // loop below depends on.
   db_result_t *result = GuardedSelect(L"SELECT u.id,u.t,c.object_class FROM " + ObjectUnion(true) +
                                       L" u LEFT OUTER JOIN object_containers c ON c.id=u.id WHERE u.id IN (SELECT d.id FROM " +
                                       ObjectUnion(false) + L" d GROUP BY d.id HAVING count(*) > 1) ORDER BY u.id,u.table_order");
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      // The row advances only in the inner loop. Its first test compares a row with its own id, so
      // each round consumes at least one row. The guard is checked between groups, so a group is
      // never reported in part.
      for (int row = 0; (row < count) && CheckGuard();)
      {
         uint32_t id = DBGetFieldUInt32(result, row, 0);
         std::vector<String> tables;
         int32_t containerClass = -1;
         for (; (row < count) && (DBGetFieldUInt32(result, row, 0) == id); row++)
         {
            String table = DBGetFieldAsString(result, row, 1);
            // The join supplies object_class on the group's other rows too; it is taken from the
            // object_containers row alone, and a NULL leaves it at -1.
            if (table == L"object_containers" && !DBIsNull(result, row, 2))
               containerClass = DBGetFieldInt32(result, row, 2);
            tables.push_back(table);
         }
         ReportDuplicateGroup(id, tables, containerClass);
      }
      DBFreeResult(result);
   }
   EndStage();
}

void CheckDuplicateObjectGuids()
{
   StartStage(L"Duplicate object GUIDs", 1);
   db_result_t *guids = GuardedSelect(L"SELECT guid FROM object_properties GROUP BY guid HAVING count(*) > 1 ORDER BY guid");
   if (guids != nullptr)
   {
      for (int row = 0; (row < DBGetNumRows(guids)) && CheckGuard(); row++)
      {
         String guid = DBGetFieldAsString(guids, row, 0);
         // The grouped query can return only the GUID, so the objects sharing it are fetched by a
         // second query.
         db_result_t *objects = GuardedSelect(L"SELECT object_id FROM object_properties WHERE guid=" + DBPrepareString(g_dbHandle, guid) +
                                              L" ORDER BY object_id");
         // Leaving the loop, not the function, still frees the outer result and ends the stage.
         if (objects == nullptr)
            break;
         std::vector<uint32_t> ids;
         for (int i = 0; i < DBGetNumRows(objects); i++)
            ids.push_back(DBGetFieldUInt32(objects, i, 0));
         DBFreeResult(objects);
         g_dbCheckErrors++;
         WriteToTerminalEx(L"\nObject GUID %ls is shared by objects %ls\n", guid.cstr(), JoinIds(ids).cstr());
      }
      DBFreeResult(guids);
   }
   EndStage();
}
