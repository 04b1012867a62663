// The in-memory copy of the object configuration tables that the tree load reads from instead of
// the database: the tables copied in order, with the indexes their lookups need.
#include "object-load-cache.h"

#include <ovdb.h>
#include <ovlog.h>

namespace
{
// One table to copy and how to copy it. The fields are handed to DBCacheTable as they stand, so
// the names must match the database schema.
struct CachedTable
{
   const wchar_t *name;
   // Comma-separated when the key spans several columns, as in "object_id,attr_name".
   const wchar_t *keyColumns;
   bool integerColumns; // the columns of INTEGER_COLUMNS are stored as integers
};
} // namespace

// One list serves every table flagged for integer columns, so a name added here affects each
// flagged table that has a column of that name. Unflagged tables ignore it: item_id is listed, yet
// the items table is copied without the list. The closing nullptr marks the end, since no count is
// passed along, and has to stay last.
static const wchar_t *const INTEGER_COLUMNS[] = {
    L"condition_id", L"sequence_number", L"dci_id",          L"node_id",        L"dci_func",          L"num_pols",      L"dashboard_id",
    L"element_id",   L"element_type",    L"threshold_id",    L"item_id",        L"check_function",    L"check_operation",
    L"sample_count", L"event_code",      L"rearm_event_code", L"repeat_interval", L"current_state",   L"current_severity",
    L"match_count",  L"last_event_timestamp", L"table_id",   L"flags",          L"id",                L"activation_event",
    L"deactivation_event", L"group_id",  L"iface_id",        L"vlan_id",        L"object_id",         L"asset_id",      L"owner_id",
    L"radio_index",  L"resource_id",     nullptr};

// In copying order.
static const CachedTable CACHED_TABLES[] = {
    {L"object_properties", L"object_id", false},
    {L"object_custom_attributes", L"object_id,attr_name", false},
    {L"object_urls", L"object_id,url_id", false},
    {L"port_stop_list", L"object_id,id", true},
    {L"responsible_users", L"object_id,user_id", false},
    {L"nodes", L"id", false},
    {L"zones", L"id", false},
    {L"zone_proxies", L"object_id,proxy_node", false},
    {L"conditions", L"id", false},
    {L"cond_dci_map", L"condition_id,sequence_number", true},
    {L"subnets", L"id", false},
    {L"nsmap", L"subnet_id,node_id", false},
    {L"racks", L"id", false},
    {L"rack_passive_elements", L"id", false},
    {L"physical_links", L"id", false},
    {L"chassis", L"id", false},
    {L"mobile_devices", L"id", false},
    {L"sensors", L"id", false},
    {L"facilities", L"id", false},
    {L"power_domains", L"id", false},
    {L"cooling_zones", L"id", false},
    {L"rooms", L"id", false},
    {L"room_passive_elements", L"id", false},
    {L"access_points", L"id", false},
    {L"radios", L"owner_id,radio_index,bssid", true},
    {L"interfaces", L"id", true},
    {L"interface_address_list", L"iface_id,ip_addr", true},
    {L"interface_vlan_list", L"iface_id,vlan_id", true},
    {L"network_services", L"id", false},
    {L"vpn_connectors", L"id", false},
    {L"vpn_connector_networks", L"vpn_id,network_type,ip_addr,ip_netmask", false},
    {L"clusters", L"id", false},
    {L"cluster_members", L"cluster_id,node_id", false},
    {L"cluster_sync_subnets", L"cluster_id,subnet_addr", false},
    {L"cluster_resources", L"cluster_id,resource_id", false},
    {L"templates", L"id", false},
    {L"items", L"item_id", false},
    {L"thresholds", L"threshold_id", true},
    {L"raw_dci_values", L"item_id", false},
    {L"dc_tables", L"item_id", false},
    {L"dc_table_columns", L"table_id,column_name", true},
    {L"dc_targets", L"id", true},
    {L"dct_thresholds", L"id", true},
    {L"dct_threshold_conditions", L"threshold_id,group_id,sequence_number", false},
    {L"dct_threshold_instances", L"threshold_id,instance_id", false},
    {L"dct_node_map", L"template_id,node_id", true},
    {L"dci_delete_list", L"node_id,dci_id", false},
    {L"dci_schedules", L"item_id,schedule_id", false},
    {L"dci_access", L"dci_id,user_id", false},
    {L"ap_common", L"guid", false},
    {L"network_maps", L"id", false},
    {L"network_map_deleted_nodes", L"map_id,object_id", false},
    {L"network_map_elements", L"map_id,element_id", false},
    {L"network_map_links", L"map_id,link_id", false},
    {L"network_map_seed_nodes", L"map_id,seed_node_id", false},
    {L"node_components", L"node_id,component_index", false},
    {L"node_snmp_agents", L"node_id,name", true},
    {L"object_containers", L"id", true},
    {L"ospf_areas", L"node_id,area_id", true},
    {L"ospf_neighbors", L"node_id,router_id,if_index,ip_address", true},
    {L"container_members", L"container_id,object_id", true},
    {L"dashboards", L"id", true},
    {L"dashboard_elements", L"dashboard_id,element_id", true},
    {L"dashboard_templates", L"id", false},
    {L"dashboard_template_instances", L"dashboard_template_id,instance_object_id", false},
    {L"dashboard_associations", L"object_id,dashboard_id", true},
    {L"business_service_checks", L"id", true},
    {L"business_services", L"id", true},
    {L"business_service_prototypes", L"id", true},
    {L"acl", L"object_id,user_id", true},
    {L"trusted_objects", L"object_id,trusted_object_id", false},
    {L"auto_bind_target", L"object_id", true},
    {L"icmp_statistics", L"object_id,poll_target", true},
    {L"icmp_target_address_list", L"node_id,ip_addr", true},
    {L"software_inventory", L"node_id,package_id", true},
    {L"hardware_inventory", L"node_id,category,component_index", true},
    {L"versionable_object", L"object_id", true},
    {L"pollable_objects", L"id", true},
    {L"cloud_domains", L"id", true},
    {L"resources", L"id", true},
    {L"traffic_observers", L"id", true},
    {L"observation_points", L"id", true},
    {L"resource_tags", L"resource_id,tag_key", true},
    {L"assets", L"id", true},
    {L"asset_properties", L"asset_id,attr_name", true},
};
// The array takes its size from its rows, so a row lost or added by accident would otherwise
// compile unnoticed. An 86th table needs this number raised with it.
static_assert(sizeof(CACHED_TABLES) / sizeof(CACHED_TABLES[0]) == 85);

// An index to build on the copy once the tables are in it.
struct CacheIndex
{
   // Has to name the same table as the statement: this field alone decides whether the statement
   // is run.
   const wchar_t *table;
   const wchar_t *statement;
};

// These columns are not part of the key their table is copied with. Items, for example, are keyed
// by item_id, so finding the items of one node by node_id would otherwise mean scanning the whole
// table.
static const CacheIndex CACHE_INDEXES[] = {
    {L"items", L"CREATE INDEX idx_items_node_id ON items(node_id)"},
    {L"thresholds", L"CREATE INDEX idx_thresholds_item_id ON thresholds(item_id)"},
    {L"dc_tables", L"CREATE INDEX idx_dc_tables_node_id ON dc_tables(node_id)"},
    {L"dct_thresholds", L"CREATE INDEX idx_dct_thresholds_table_id ON dct_thresholds(table_id)"}};

// Returns a handle to a new in-memory database that the caller owns and has to close, or nullptr
// when it could not be opened or a table could not be checked or copied. The source is only read
// and stays open. It is all or nothing: a partial copy is never returned, because a load from it
// could not tell a table that failed to copy from one that has no rows.
db_handle_t *CacheObjectTables(db_handle_t *source)
{
   db_handle_t *cache = DBOpenInMemoryDatabase();
   if (cache == nullptr)
      return nullptr;
   ovlog_debug_tag(L"obj.init", 1, L"Caching object configuration tables");
   for (const CachedTable &table : CACHED_TABLES)
   {
      // A subsystem that stores nothing in this database has no tables in
      // it; nothing loads from them, so there is nothing to copy.
      int exists = DBIsTableExist(source, table.name);
      // Three outcomes are told apart: 0 means no such table and is skipped, a negative value
      // means the check itself failed and ends the caching, and a positive one leads to the copy.
      if (exists == 0)
         continue;
      // The order of the two tests matters: after a failed check no copy is attempted. All columns
      // are copied, and a null list leaves the integer treatment out.
      if ((exists < 0) || !DBCacheTable(cache, source, table.name, table.keyColumns, L"*", table.integerColumns ? INTEGER_COLUMNS : nullptr))
      {
         // Drops the tables copied so far, as no one else holds this handle yet.
         DBCloseInMemoryDatabase(cache);
         return nullptr;
      }
   }
   // Built after the copying, so that the tables exist and their rows go in without an index to
   // maintain on each insert.
   for (const CacheIndex &index : CACHE_INDEXES)
   {
      // The copy is asked, not the source: a table skipped above is absent here, and creating an
      // index on it would fail. The result of the statement does not affect the return value,
      // since a plain index changes how fast rows are found and not which rows.
      if (DBIsTableExist(cache, index.table) == 1)
         DBQuery(cache, index.statement);
   }
   return cache;
}
