// The character columns of the schema as it stands before Oracle's
// character-length semantics, and the statements that switch them over.
#include "oracle-char-columns.h"
#include "../dbmgr.h"
#include "major-60-routines.h"
#include "step-helpers.h"
#include <vector>

namespace
{
// Turns a fixed table of columns into Oracle ALTER TABLE statements and runs them one at a time
// through RunStepQuery. UseOracleCharacterSemantics formats one statement from each entry's table,
// column and length. The per-object idata tables cannot be listed, since their names carry ids
// that differ between databases, so a second loop builds those names from ids collected at run
// time, and the idata template is updated last. The first call that returns false ends the run.
// The columns are not looked up in the database, so the list has to be kept equal to the schema by
// hand.
struct CharacterColumn
{
   // Points to a string literal, as does the column name, so an entry owns nothing and can be
   // copied freely. The text goes into the SQL as it stands, without quoting or escaping, so it
   // has to be a plain Oracle identifier. A table with several character columns is repeated in
   // each of its entries.
   const wchar_t *table;
   // A column that holds plain varchar(n) text. Large text columns do not belong here: config_clob
   // is listed with var_name alone, because its var_value is bound as DB_SQLTYPE_TEXT elsewhere in
   // the upgrade code and has no n to restate. Listing such a column would ask Oracle to turn it
   // into a varchar2.
   const wchar_t *column;
   // The limit in characters, equal to the n the column was declared with. With 63, a name of 63
   // letters that take two bytes each in a UTF-8 database needs 126 bytes: it fits varchar2(63
   // char) but not a column limited to 63 bytes. Too small a number makes Oracle refuse the change
   // when a stored value is longer, and otherwise narrows the column without a word. The largest
   // length in the list is 4000, which is also the most Oracle accepts for a varchar2 column under
   // its standard string size setting.
   int length;
};

// Table by table, each with its columns in order.
const CharacterColumn s_characterColumns[] = {
    {L"metadata", L"var_name", 63}, {L"metadata", L"var_value", 255},
    {L"config", L"var_name", 63}, {L"config", L"var_value", 2000}, {L"config", L"default_value", 2000}, {L"config", L"description", 450}, {L"config", L"units", 36},
    {L"config_clob", L"var_name", 63},
    {L"config_values", L"var_name", 63}, {L"config_values", L"var_value", 15}, {L"config_values", L"var_description", 255},
    {L"users", L"guid", 36}, {L"users", L"name", 63}, {L"users", L"password", 127}, {L"users", L"ui_access_rules", 2000}, {L"users", L"full_name", 127}, {L"users", L"description", 255}, {L"users", L"email", 127}, {L"users", L"phone_number", 63}, {L"users", L"ldap_unique_id", 64},
    {L"auth_tokens", L"description", 127},
    {L"user_groups", L"guid", 36}, {L"user_groups", L"name", 63}, {L"user_groups", L"ui_access_rules", 2000}, {L"user_groups", L"description", 255}, {L"user_groups", L"ldap_unique_id", 64},
    {L"user_profiles", L"var_name", 63},
    {L"userdb_custom_attributes", L"attr_name", 127},
    {L"object_properties", L"guid", 36}, {L"object_properties", L"name", 63}, {L"object_properties", L"alias", 255}, {L"object_properties", L"status_translation", 8}, {L"object_properties", L"status_thresholds", 8}, {L"object_properties", L"latitude", 20}, {L"object_properties", L"longitude", 20}, {L"object_properties", L"map_image", 36}, {L"object_properties", L"name_on_map", 63}, {L"object_properties", L"country", 63}, {L"object_properties", L"region", 63}, {L"object_properties", L"city", 63}, {L"object_properties", L"district", 63}, {L"object_properties", L"street_address", 255}, {L"object_properties", L"postcode", 31},
    {L"object_categories", L"name", 63}, {L"object_categories", L"icon", 36}, {L"object_categories", L"map_image", 36},
    {L"object_urls", L"url", 2000}, {L"object_urls", L"description", 2000},
    {L"object_custom_attributes", L"attr_name", 127},
    {L"object_ai_data", L"data_key", 127},
    {L"mobile_devices", L"device_id", 64}, {L"mobile_devices", L"vendor", 64}, {L"mobile_devices", L"model", 128}, {L"mobile_devices", L"serial_number", 64}, {L"mobile_devices", L"os_name", 32}, {L"mobile_devices", L"os_version", 64}, {L"mobile_devices", L"user_id", 64}, {L"mobile_devices", L"comm_protocol", 31}, {L"mobile_devices", L"speed", 20},
    {L"access_points", L"mac_address", 16}, {L"access_points", L"vendor", 64}, {L"access_points", L"model", 128}, {L"access_points", L"serial_number", 64},
    {L"radios", L"name", 63}, {L"radios", L"ssid", 32},
    {L"rack_passive_elements", L"name", 255}, {L"rack_passive_elements", L"image_front", 36}, {L"rack_passive_elements", L"image_rear", 36},
    {L"physical_links", L"description", 255},
    {L"chassis", L"rack_image_front", 36}, {L"chassis", L"rack_image_rear", 36},
    {L"nodes", L"primary_name", 255}, {L"nodes", L"primary_ip", 48}, {L"nodes", L"tunnel_id", 36}, {L"nodes", L"agent_cert_subject", 500}, {L"nodes", L"agent_cert_mapping_data", 500}, {L"nodes", L"community", 127}, {L"nodes", L"usm_auth_password", 127}, {L"nodes", L"usm_priv_password", 127}, {L"nodes", L"snmp_oid", 255}, {L"nodes", L"snmp_engine_id", 255}, {L"nodes", L"snmp_context_engine_id", 255}, {L"nodes", L"secret", 88}, {L"nodes", L"agent_version", 63}, {L"nodes", L"agent_id", 36}, {L"nodes", L"hardware_id", 40}, {L"nodes", L"platform_name", 63}, {L"nodes", L"uname", 255}, {L"nodes", L"snmp_sys_name", 127}, {L"nodes", L"snmp_sys_contact", 127}, {L"nodes", L"snmp_sys_location", 255}, {L"nodes", L"bridge_base_addr", 15}, {L"nodes", L"lldp_id", 255}, {L"nodes", L"driver_name", 32}, {L"nodes", L"rack_image_front", 36}, {L"nodes", L"rack_image_rear", 36}, {L"nodes", L"node_subtype", 127}, {L"nodes", L"hypervisor_type", 31}, {L"nodes", L"hypervisor_info", 255}, {L"nodes", L"ssh_login", 63}, {L"nodes", L"ssh_password", 63}, {L"nodes", L"vnc_password", 63}, {L"nodes", L"chassis_placement_config", 2000}, {L"nodes", L"vendor", 127}, {L"nodes", L"product_name", 127}, {L"nodes", L"product_version", 15}, {L"nodes", L"product_code", 31}, {L"nodes", L"serial_number", 31}, {L"nodes", L"syslog_codepage", 15}, {L"nodes", L"snmp_codepage", 15}, {L"nodes", L"ospf_router_id", 15}, {L"nodes", L"last_events", 255},
    {L"icmp_target_address_list", L"ip_addr", 48},
    {L"software_inventory", L"name", 127}, {L"software_inventory", L"version", 63}, {L"software_inventory", L"vendor", 63}, {L"software_inventory", L"url", 255}, {L"software_inventory", L"description", 255}, {L"software_inventory", L"uninstall_key", 255},
    {L"hardware_inventory", L"hw_type", 47}, {L"hardware_inventory", L"vendor", 127}, {L"hardware_inventory", L"model", 127}, {L"hardware_inventory", L"location", 63}, {L"hardware_inventory", L"part_number", 63}, {L"hardware_inventory", L"serial_number", 63}, {L"hardware_inventory", L"description", 255},
    {L"node_components", L"name", 255}, {L"node_components", L"description", 255}, {L"node_components", L"model", 255}, {L"node_components", L"serial_number", 63}, {L"node_components", L"vendor", 63}, {L"node_components", L"firmware", 127},
    {L"ospf_areas", L"area_id", 15},
    {L"ospf_neighbors", L"router_id", 15}, {L"ospf_neighbors", L"area_id", 15}, {L"ospf_neighbors", L"ip_address", 48},
    {L"cluster_sync_subnets", L"subnet_addr", 48},
    {L"cluster_resources", L"resource_name", 255}, {L"cluster_resources", L"ip_addr", 48},
    {L"subnets", L"ip_addr", 48},
    {L"interfaces", L"mac_addr", 16}, {L"interfaces", L"description", 255}, {L"interfaces", L"if_name", 255}, {L"interfaces", L"if_alias", 255}, {L"interfaces", L"iftable_suffix", 127}, {L"interfaces", L"ospf_area", 15}, {L"interfaces", L"state_before_maintenance", 2000},
    {L"interface_address_list", L"ip_addr", 48},
    {L"network_services", L"ip_bind_addr", 48},
    {L"vpn_connector_networks", L"ip_addr", 48},
    {L"icmp_statistics", L"poll_target", 63},
    {L"items", L"guid", 36}, {L"items", L"name", 1023}, {L"items", L"description", 255}, {L"items", L"polling_interval_src", 255}, {L"items", L"retention_time_src", 255}, {L"items", L"instance", 1023}, {L"items", L"system_tag", 63}, {L"items", L"user_tag", 63}, {L"items", L"units_name", 63}, {L"items", L"instd_data", 1023}, {L"items", L"npe_name", 15},
    {L"thresholds", L"fire_value", 255}, {L"thresholds", L"rearm_value", 255}, {L"thresholds", L"last_checked_value", 255}, {L"thresholds", L"last_event_message", 2000},
    {L"dc_tables", L"guid", 36}, {L"dc_tables", L"name", 1023}, {L"dc_tables", L"description", 255}, {L"dc_tables", L"polling_interval_src", 255}, {L"dc_tables", L"retention_time_src", 255}, {L"dc_tables", L"system_tag", 63}, {L"dc_tables", L"user_tag", 63}, {L"dc_tables", L"instance", 1023}, {L"dc_tables", L"instd_data", 1023},
    {L"dc_table_columns", L"column_name", 63}, {L"dc_table_columns", L"snmp_oid", 1023}, {L"dc_table_columns", L"display_name", 255},
    {L"dct_threshold_conditions", L"column_name", 63}, {L"dct_threshold_conditions", L"check_value", 255},
    {L"dct_threshold_instances", L"instance", 255},
    {L"dci_schedules", L"schedule", 255},
    {L"raw_dci_values", L"raw_value", 255}, {L"raw_dci_values", L"transformed_value", 255},
    {L"idata", L"idata_value", 255}, {L"idata", L"raw_value", 255},
    {L"event_cfg", L"event_name", 63}, {L"event_cfg", L"guid", 36}, {L"event_cfg", L"message", 2000}, {L"event_cfg", L"tags", 2000},
    {L"event_log", L"event_message", 2000}, {L"event_log", L"event_tags", 2000},
    {L"notification_log", L"notification_channel", 63}, {L"notification_log", L"recipient", 2000}, {L"notification_log", L"subject", 2000}, {L"notification_log", L"message", 2000}, {L"notification_log", L"rule_id", 36},
    {L"server_action_execution_log", L"action_name", 63}, {L"server_action_execution_log", L"channel_name", 63}, {L"server_action_execution_log", L"recipient", 2000}, {L"server_action_execution_log", L"subject", 2000}, {L"server_action_execution_log", L"action_data", 2000},
    {L"actions", L"guid", 36}, {L"actions", L"action_name", 63}, {L"actions", L"rcpt_addr", 255}, {L"actions", L"email_subject", 255}, {L"actions", L"channel_name", 63},
    {L"event_policy", L"rule_guid", 36}, {L"event_policy", L"alarm_message", 2000}, {L"event_policy", L"alarm_impact", 1000}, {L"event_policy", L"alarm_key", 255}, {L"event_policy", L"downtime_tag", 15}, {L"event_policy", L"rca_script_name", 255},
    {L"policy_action_list", L"timer_delay", 127}, {L"policy_action_list", L"timer_key", 127}, {L"policy_action_list", L"blocking_timer_key", 127}, {L"policy_action_list", L"snooze_time", 127},
    {L"policy_timer_cancellation_list", L"timer_key", 127},
    {L"policy_pstorage_actions", L"ps_key", 127}, {L"policy_pstorage_actions", L"value", 2000},
    {L"policy_cattr_actions", L"attribute_name", 127}, {L"policy_cattr_actions", L"value", 2000},
    {L"alarms", L"hd_ref", 63}, {L"alarms", L"rule_guid", 36}, {L"alarms", L"rule_description", 255}, {L"alarms", L"message", 2000}, {L"alarms", L"alarm_key", 255}, {L"alarms", L"alarm_category_ids", 255}, {L"alarms", L"event_tags", 2000}, {L"alarms", L"rca_script_name", 255}, {L"alarms", L"impact", 1000},
    {L"alarm_events", L"event_name", 63}, {L"alarm_events", L"message", 2000},
    {L"alarm_categories", L"name", 63}, {L"alarm_categories", L"descr", 255},
    {L"snmp_trap_cfg", L"guid", 36}, {L"snmp_trap_cfg", L"snmp_oid", 255}, {L"snmp_trap_cfg", L"user_tag", 63}, {L"snmp_trap_cfg", L"description", 255},
    {L"snmp_trap_pmap", L"snmp_oid", 255}, {L"snmp_trap_pmap", L"description", 255},
    {L"agent_pkg", L"pkg_type", 15}, {L"agent_pkg", L"pkg_name", 63}, {L"agent_pkg", L"version", 31}, {L"agent_pkg", L"platform", 63}, {L"agent_pkg", L"pkg_file", 255}, {L"agent_pkg", L"command", 4000}, {L"agent_pkg", L"description", 255},
    {L"package_deployment_jobs", L"failure_reason", 255},
    {L"package_deployment_log", L"failure_reason", 255}, {L"package_deployment_log", L"pkg_type", 15}, {L"package_deployment_log", L"pkg_name", 63}, {L"package_deployment_log", L"version", 31}, {L"package_deployment_log", L"platform", 63}, {L"package_deployment_log", L"pkg_file", 255}, {L"package_deployment_log", L"command", 255}, {L"package_deployment_log", L"description", 255},
    {L"object_tools", L"guid", 36}, {L"object_tools", L"tool_name", 255}, {L"object_tools", L"description", 255}, {L"object_tools", L"confirmation_text", 255}, {L"object_tools", L"command_name", 255}, {L"object_tools", L"command_short_name", 31},
    {L"object_tools_table_columns", L"col_name", 255}, {L"object_tools_table_columns", L"col_oid", 255},
    {L"input_fields", L"name", 31}, {L"input_fields", L"display_name", 127},
    {L"syslog", L"hostname", 127}, {L"syslog", L"msg_tag", 32},
    {L"script_library", L"guid", 36}, {L"script_library", L"script_name", 255},
    {L"snmp_trap_log", L"ip_addr", 48}, {L"snmp_trap_log", L"trap_oid", 255},
    {L"agent_configs", L"config_name", 255},
    {L"address_lists", L"addr1", 48}, {L"address_lists", L"addr2", 48}, {L"address_lists", L"comments", 255},
    {L"graphs", L"name", 255},
    {L"certificate_action_log", L"node_guid", 36}, {L"certificate_action_log", L"subject", 255},
    {L"audit_log", L"subsystem", 32}, {L"audit_log", L"workstation", 63}, {L"audit_log", L"hmac", 64},
    {L"persistent_storage", L"entry_key", 127}, {L"persistent_storage", L"value", 2000},
    {L"snmp_communities", L"community", 255},
    {L"ap_common", L"guid", 36}, {L"ap_common", L"policy_name", 63}, {L"ap_common", L"policy_type", 31},
    {L"usm_credentials", L"user_name", 255}, {L"usm_credentials", L"auth_password", 255}, {L"usm_credentials", L"priv_password", 255}, {L"usm_credentials", L"comments", 255},
    {L"well_known_ports", L"tag", 15},
    {L"network_maps", L"background", 36}, {L"network_maps", L"bg_latitude", 20}, {L"network_maps", L"bg_longitude", 20},
    {L"network_map_links", L"link_name", 255}, {L"network_map_links", L"connector_name1", 255}, {L"network_map_links", L"connector_name2", 255}, {L"network_map_links", L"color_provider", 255},
    {L"images", L"guid", 36}, {L"images", L"name", 63}, {L"images", L"category", 63}, {L"images", L"mimetype", 32},
    {L"dashboard_templates", L"name_template", 255},
    {L"business_services", L"instance", 1023},
    {L"business_service_prototypes", L"instance_data", 1023},
    {L"business_service_checks", L"description", 1023}, {L"business_service_checks", L"failure_reason", 255},
    {L"slm_agreements", L"uptime", 63}, {L"slm_agreements", L"notes", 255},
    {L"business_service_tickets", L"check_description", 1023}, {L"business_service_tickets", L"reason", 255},
    {L"organizations", L"name", 63}, {L"organizations", L"description", 255},
    {L"persons", L"first_name", 63}, {L"persons", L"last_name", 63}, {L"persons", L"title", 255},
    {L"mapping_tables", L"name", 63}, {L"mapping_tables", L"description", 4000},
    {L"mapping_data", L"md_key", 63}, {L"mapping_data", L"md_value", 4000}, {L"mapping_data", L"description", 4000},
    {L"dci_summary_tables", L"guid", 36}, {L"dci_summary_tables", L"menu_path", 255}, {L"dci_summary_tables", L"title", 127}, {L"dci_summary_tables", L"table_dci_name", 255},
    {L"scheduled_tasks", L"taskId", 255}, {L"scheduled_tasks", L"schedule", 127}, {L"scheduled_tasks", L"params", 1023}, {L"scheduled_tasks", L"comments", 255}, {L"scheduled_tasks", L"task_key", 255},
    {L"currency_codes", L"description", 127},
    {L"country_codes", L"name", 127},
    {L"config_repositories", L"url", 1023}, {L"config_repositories", L"auth_token", 63}, {L"config_repositories", L"description", 1023},
    {L"port_layouts", L"device_oid", 127}, {L"port_layouts", L"layout_data", 4000},
    {L"sensors", L"mac_address", 16}, {L"sensors", L"vendor", 127}, {L"sensors", L"model", 127}, {L"sensors", L"serial_number", 63}, {L"sensors", L"device_address", 127},
    {L"responsible_users", L"tag", 31},
    {L"user_agent_notifications", L"message", 1023}, {L"user_agent_notifications", L"objects", 1023},
    {L"notification_channels", L"name", 63}, {L"notification_channels", L"driver_name", 63}, {L"notification_channels", L"description", 255},
    {L"nc_persistent_storage", L"channel_name", 63}, {L"nc_persistent_storage", L"entry_name", 127}, {L"nc_persistent_storage", L"entry_value", 2000},
    {L"two_factor_auth_methods", L"name", 63}, {L"two_factor_auth_methods", L"driver", 63}, {L"two_factor_auth_methods", L"description", 255},
    {L"two_factor_auth_bindings", L"name", 63},
    {L"websvc_definitions", L"guid", 36}, {L"websvc_definitions", L"name", 63}, {L"websvc_definitions", L"description", 2000}, {L"websvc_definitions", L"url", 4000}, {L"websvc_definitions", L"request_data", 4000}, {L"websvc_definitions", L"login", 255}, {L"websvc_definitions", L"password", 255},
    {L"websvc_headers", L"name", 63}, {L"websvc_headers", L"value", 2000},
    {L"shared_secrets", L"secret", 88},
    {L"win_event_log", L"log_name", 63}, {L"win_event_log", L"event_source", 127}, {L"win_event_log", L"message", 2000},
    {L"geo_areas", L"name", 127},
    {L"dc_targets", L"geo_areas", 2000},
    {L"ssh_keys", L"name", 255},
    {L"ssh_credentials", L"login", 63}, {L"ssh_credentials", L"password", 63},
    {L"vnc_credentials", L"password", 63},
    {L"object_queries", L"guid", 36}, {L"object_queries", L"name", 63}, {L"object_queries", L"description", 255},
    {L"am_attributes", L"attr_name", 63}, {L"am_attributes", L"display_name", 255},
    {L"am_enum_values", L"attr_name", 63}, {L"am_enum_values", L"value", 63}, {L"am_enum_values", L"display_name", 255},
    {L"asset_properties", L"attr_name", 63}, {L"asset_properties", L"value", 2000},
    {L"asset_change_log", L"attribute_name", 63}, {L"asset_change_log", L"old_value", 2000}, {L"asset_change_log", L"new_value", 2000},
    {L"active_downtimes", L"downtime_tag", 15},
    {L"downtime_log", L"downtime_tag", 15},
    {L"ai_tasks", L"description", 255},
    {L"ai_task_execution_log", L"task_description", 255},
};
} // namespace

// MODIFY and varchar2(n char) are Oracle syntax and g_dbSyntax is not tested here, so the caller
// must already know that the database is Oracle. Oracle commits around each ALTER TABLE, so a
// false return does not take back the columns changed before the failure. A repeated run starts
// again at the first entry and sets the same lengths once more, which Oracle accepts for a column
// that already has them, so no record of progress is needed.
bool UseOracleCharacterSemantics()
{
   // No entry depends on another, so the order decides only which columns are done when a failure
   // stops the loop. Each column has to exist by now: region and district of object_properties
   // come from AddObjectRegionAndDistrict with the same 63, and color_provider of
   // network_map_links comes from RebuildNetworkMapLinks with the same 255. Run before those steps
   // on a database that lacks the columns, the loop would aim ALTER TABLE at names Oracle does not
   // know. Columns that later steps add are not covered and need character lengths in their own
   // statements.
   for (const CharacterColumn &c : s_characterColumns)
   {
      // The entry for var_name of metadata becomes "ALTER TABLE metadata MODIFY var_name
      // varchar2(63 char)". MODIFY changes just what it states, so the column keeps its default
      // and its NOT NULL. Oracle folds unquoted names to upper case, which is why the mixed-case
      // taskId of scheduled_tasks still finds its column. The formatted String is a temporary that
      // lives until the whole condition has been evaluated, so the pointer from cstr() stays valid
      // during the call but must not be kept after it.
      if (!RunStepQuery(String::format(L"ALTER TABLE %ls MODIFY %ls varchar2(%d char)", c.table, c.column, c.length).cstr()))
         return false;
   }
   // Holds the ids whose idata tables are to be changed. It belongs to this function and starts
   // empty, and a database without such objects simply leaves the loop below with nothing to do,
   // so the function goes straight on to the template.
   std::vector<uint32_t> targets;
   // The ids are gathered in full before the first per-object table is altered, so the loop works
   // from a list in memory that its own statements cannot change.
   GetDataCollectionTargets(&targets);
   // One table per id, each with a statement of its own. A failure at one id leaves the tables of
   // the ids before it converted and those after it untouched, and the template is then not
   // reached.
   for (uint32_t id : targets)
   {
      // Both value columns go into one statement, so a table changes as a whole or not at all,
      // while the plain idata table in the list takes one statement per column. For id 142 the
      // text is "ALTER TABLE idata_142 MODIFY (idata_value varchar2(255 char), raw_value
      // varchar2(255 char))". The 255 repeats the length in the two idata entries, so a change to
      // one must be made to the other. The id is unsigned and needs %u: with %d, 3000000000 would
      // come out as -1294967296 and name no table.
      if (!RunStepQuery(
              String::format(L"ALTER TABLE idata_%u MODIFY (idata_value varchar2(255 char), raw_value varchar2(255 char))", id).cstr()))
         return false;
   }
   // Comes after the existing tables and supplies the final result. Without this call the template
   // would still describe byte lengths, and idata tables made from it would differ from the ones
   // just converted.
   return UpdateOracleIDataTableTemplate();
}
