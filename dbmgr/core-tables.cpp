// The tables export, clearing, import and migration move, in the order they
// move them, and the log tables whose time columns a TimescaleDB server
// stores as timestamps while export files and the other dialects hold whole
// seconds (one column milliseconds).
#include "transfer.h"
#include <cwchar>

const wchar_t *const g_coreTables[] = {
    L"config",
    L"config_clob",
    L"config_values",
    L"users",
    L"auth_tokens",
    L"trusted_devices",
    L"user_groups",
    L"user_group_members",
    L"user_profiles",
    L"userdb_custom_attributes",
    L"object_properties",
    L"object_categories",
    L"object_urls",
    L"object_custom_attributes",
    L"zones",
    L"zone_proxies",
    L"mobile_devices",
    L"access_points",
    L"radios",
    L"racks",
    L"rack_passive_elements",
    L"physical_links",
    L"chassis",
    L"nodes",
    L"icmp_target_address_list",
    L"software_inventory",
    L"agent_config_cache",
    L"device_configs",
    L"hardware_inventory",
    L"node_components",
    L"node_snmp_agents",
    L"ospf_areas",
    L"ospf_neighbors",
    L"clusters",
    L"cluster_members",
    L"cluster_sync_subnets",
    L"cluster_resources",
    L"subnets",
    L"interfaces",
    L"interface_vlan_list",
    L"interface_address_list",
    L"network_services",
    L"vpn_connectors",
    L"vpn_connector_networks",
    L"object_containers",
    L"facilities",
    L"power_domains",
    L"cooling_zones",
    L"rooms",
    L"room_passive_elements",
    L"conditions",
    L"cond_dci_map",
    L"templates",
    L"dct_node_map",
    L"nsmap",
    L"container_members",
    L"icmp_statistics",
    L"acl",
    L"trusted_objects",
    L"items",
    L"thresholds",
    L"dc_tables",
    L"dc_table_columns",
    L"dct_thresholds",
    L"dct_threshold_conditions",
    L"dct_threshold_instances",
    L"dci_schedules",
    L"raw_dci_values",
    L"dci_access",
    L"idata_sc_default",
    L"idata_sc_7",
    L"idata_sc_30",
    L"idata_sc_90",
    L"idata_sc_180",
    L"idata_sc_other",
    L"idata",
    L"dci_sample_attributes",
    L"kpi_methods",
    L"tdata_sc_default",
    L"tdata_sc_7",
    L"tdata_sc_30",
    L"tdata_sc_90",
    L"tdata_sc_180",
    L"tdata_sc_other",
    L"tdata",
    L"event_cfg",
    L"event_log",
    L"notification_log",
    L"otlp_matching_rules",
    L"server_action_execution_log",
    L"actions",
    L"event_policy",
    L"event_policy_chain",
    L"policy_chain_call_list",
    L"policy_chain_acl",
    L"policy_source_list",
    L"policy_event_list",
    L"policy_time_frame_list",
    L"policy_action_list",
    L"policy_timer_cancellation_list",
    L"policy_pstorage_actions",
    L"policy_cattr_actions",
    L"alarms",
    L"alarm_notes",
    L"alarm_events",
    L"alarm_categories",
    L"alarm_category_acl",
    L"alarm_category_map",
    L"alarm_state_changes",
    L"incidents",
    L"incident_alarms",
    L"incident_comments",
    L"incident_activity_log",
    L"snmp_trap_cfg",
    L"snmp_trap_pmap",
    L"agent_pkg",
    L"package_deployment_jobs",
    L"package_deployment_log",
    L"localized_strings",
    L"object_tools",
    L"object_tools_acl",
    L"object_tools_table_columns",
    L"input_fields",
    L"syslog",
    L"lp_absence_state",
    L"script_library",
    L"snmp_trap_log",
    L"agent_configs",
    L"address_lists",
    L"graphs",
    L"graph_acl",
    L"certificate_action_log",
    L"audit_log",
    L"persistent_storage",
    L"snmp_communities",
    L"ap_common",
    L"usm_credentials",
    L"well_known_ports",
    L"port_stop_list",
    L"network_maps",
    L"network_map_elements",
    L"network_map_links",
    L"network_map_seed_nodes",
    L"network_map_deleted_nodes",
    L"images",
    L"dashboards",
    L"dashboard_elements",
    L"dashboard_templates",
    L"dashboard_template_instances",
    L"dashboard_associations",
    L"business_services",
    L"business_service_prototypes",
    L"business_service_checks",
    L"slm_agreements",
    L"business_service_tickets",
    L"business_service_downtime",
    L"organizations",
    L"persons",
    L"mapping_tables",
    L"mapping_data",
    L"dci_summary_tables",
    L"dci_summary_table_acl",
    L"scheduled_tasks",
    L"currency_codes",
    L"country_codes",
    L"config_repositories",
    L"port_layouts",
    L"object_access_snapshot",
    L"sensors",
    L"cloud_domains",
    L"resources",
    L"resource_tags",
    L"responsible_users",
    L"auto_bind_target",
    L"versionable_object",
    L"user_agent_notifications",
    L"notification_channels",
    L"nc_persistent_storage",
    L"chat_bots",
    L"chat_bot_users",
    L"event_forwarders",
    L"two_factor_auth_methods",
    L"two_factor_auth_bindings",
    L"websvc_definitions",
    L"websvc_headers",
    L"netconf_queries",
    L"shared_secrets",
    L"dci_delete_list",
    L"win_event_log",
    L"otel_log",
    L"geo_areas",
    L"dc_targets",
    L"pollable_objects",
    L"ssh_keys",
    L"ssh_credentials",
    L"vnc_credentials",
    L"object_queries",
    L"maintenance_journal",
    L"am_attributes",
    L"am_enum_values",
    L"assets",
    L"asset_properties",
    L"asset_change_log",
    L"active_downtimes",
    L"downtime_log",
    L"ai_tasks",
    L"ai_task_execution_log",
    L"ai_operator_instances",
    L"ai_operator_checks",
    L"ai_operator_instr_history",
    L"ai_operator_observations",
    L"ai_operator_execution_log",
    L"ai_messages",
    L"ai_message_recipients",
    L"ai_disabled_items",
    L"ai_saved_prompts",
    L"ai_memory",
    L"connection_history",
    L"ha_lease",
    L"ha_change_journal",
    L"ha_sync_state",
    L"traffic_observers",
    L"observation_points",
    L"observation_point_hosts",
};
const size_t g_coreTableCount = sizeof(g_coreTables) / sizeof(g_coreTables[0]);

namespace
{
const wchar_t *const s_hypertableLogs[] = {L"ai_operator_execution_log",
                                           L"ai_operator_observations",
                                           L"ai_task_execution_log",
                                           L"asset_change_log",
                                           L"certificate_action_log",
                                           L"connection_history",
                                           L"event_log",
                                           L"maintenance_journal",
                                           L"notification_log",
                                           L"package_deployment_log",
                                           L"server_action_execution_log",
                                           L"syslog",
                                           L"snmp_trap_log",
                                           L"win_event_log",
                                           L"otel_log"};

struct TableColumn
{
   const wchar_t *table;
   const wchar_t *column;
};

const TableColumn s_secondsColumns[] = {
    {L"ai_operator_execution_log", L"execution_timestamp"},
    {L"ai_operator_observations", L"observation_timestamp"},
    {L"ai_task_execution_log", L"execution_timestamp"},
    {L"asset_change_log", L"operation_timestamp"},
    {L"certificate_action_log", L"operation_timestamp"},
    {L"connection_history", L"event_timestamp"},
    {L"event_log", L"event_timestamp"},
    {L"maintenance_journal", L"creation_time"},
    {L"maintenance_journal", L"modification_time"},
    {L"notification_log", L"notification_timestamp"},
    {L"package_deployment_log", L"completion_time"},
    {L"package_deployment_log", L"execution_time"},
    {L"server_action_execution_log", L"action_timestamp"},
    {L"syslog", L"msg_timestamp"},
    {L"snmp_trap_log", L"trap_timestamp"},
    {L"win_event_log", L"event_timestamp"},
};

const TableColumn s_nullToZeroColumns[] = {
    {L"dct_threshold_instances", L"tt_row_number"},
    {L"event_policy", L"modification_time"},
    {L"graphs", L"flags"},
    {L"items", L"aggregation_watermark"},
    {L"items", L"daily_retention"},
    {L"items", L"hourly_retention"},
    {L"items", L"transformed_datatype"},
    {L"network_maps", L"bg_zoom"},
    {L"nodes", L"capabilities"},
    {L"nodes", L"port_rows"},
    {L"nodes", L"port_numbering_scheme"},
    {L"object_properties", L"state_before_maint"},
    {L"snmp_communities", L"zone"},
    {L"thresholds", L"state_before_maint"},
    {L"usm_credentials", L"zone"},
};

bool InList(const TableColumn *list, size_t count, const wchar_t *table, const wchar_t *column)
{
   for (size_t i = 0; i < count; i++)
   {
      if (!wcscasecmp(list[i].table, table) && !wcscasecmp(list[i].column, column))
         return true;
   }
   return false;
}
} // namespace

bool IsHypertableLog(const wchar_t *table)
{
   for (const wchar_t *name : s_hypertableLogs)
   {
      if (!wcscasecmp(name, table))
         return true;
   }
   return false;
}

TimeColumnKind GetTimeColumnKind(const wchar_t *table, const wchar_t *column)
{
   if (!wcscasecmp(table, L"otel_log") && !wcscasecmp(column, L"log_timestamp"))
      return TimeColumnKind::Milliseconds;
   return InList(s_secondsColumns, sizeof(s_secondsColumns) / sizeof(s_secondsColumns[0]), table, column) ? TimeColumnKind::Seconds
                                                                                                          : TimeColumnKind::None;
}

bool IsNullToZeroColumn(const wchar_t *table, const wchar_t *column)
{
   return InList(s_nullToZeroColumns, sizeof(s_nullToZeroColumns) / sizeof(s_nullToZeroColumns[0]), table, column);
}

bool IsCollectedDataTable(const wchar_t *table)
{
   return !wcsncmp(table, L"idata", 5) || !wcsncmp(table, L"tdata", 5);
}

bool IsInTableList(const StringList &list, const wchar_t *table)
{
   for (int i = 0; i < list.size(); i++)
   {
      if (!wcscasecmp(list.get(i), table))
         return true;
   }
   return false;
}

// Skipped by export and transfer: collected-data extras when collected data is skipped, excluded tables, and tables outside a given only
// list.
bool IsTableLeftOut(const wchar_t *table, bool skipCollectedData)
{
   if (skipCollectedData && (!wcscmp(table, L"raw_dci_values") || !wcscmp(table, L"dci_sample_attributes")))
      return true;
   if (IsInTableList(g_options.excludeTables, table))
      return true;
   return !g_options.includeTables.isEmpty() && !IsInTableList(g_options.includeTables, table);
}

String SourceSelectForTable(db_handle_t *source, int sourceSyntax, const wchar_t *table)
{
   if (sourceSyntax != DB_SYNTAX_TSDB || !IsHypertableLog(table))
      return String::format(L"SELECT * FROM %ls", table);
   db_result_t *shape = DBSelect(source, String::format(L"SELECT * FROM %ls WHERE 1=0", table));
   if (shape == nullptr)
      return String::format(L"SELECT * FROM %ls", table);
   StringBuffer columns;
   for (int i = 0; i < DBGetNumColumns(shape); i++)
   {
      wchar_t name[256];
      DBGetColumnName(shape, i, name, 256);
      if (i > 0)
         columns.append(L",");
      switch (GetTimeColumnKind(table, name))
      {
      case TimeColumnKind::Seconds:
         columns.append(String::format(L"date_part('epoch',%ls)::int AS %ls", name, name));
         break;
      case TimeColumnKind::Milliseconds:
         columns.append(String::format(L"timestamptz_to_ms(%ls) AS %ls", name, name));
         break;
      default:
         columns.append(name);
      }
   }
   DBFreeResult(shape);
   return String::format(L"SELECT %ls FROM %ls", columns.cstr(), table);
}
