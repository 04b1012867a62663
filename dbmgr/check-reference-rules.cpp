// The checker's table of reference rules: each says that a column of one
// table must name an existing row of another. Values that name nothing are
// grouped and counted, then the referring rows are deleted, their column
// reset to 0, or only reported, as the rule says. Five stages each take the
// rules of one group.
#include "checker.h"
#include <ovterminal.h>

namespace
{
// A row holds the group letter, words for the referring rows, their table and column, the
// referenced table, column and description, the repair, whether 0 means no reference, a note for
// the message and an extra SQL condition. Order within a group matters, because each rule runs its
// query when its turn comes and sees earlier repairs. Rows of observation_point_hosts with a
// missing point are offered for deletion before the rule on their node_id runs, so a deleted row
// raises no second question.
const ReferenceRule s_rules[] = {
    {'M', L"container memberships", L"container_members", L"container_id", L"object_properties", L"object_id", L"container",
     ReferenceFix::Delete, false, nullptr, nullptr},
    {'M', L"node to subnet links", L"nsmap", L"subnet_id", L"object_properties", L"object_id", L"subnet", ReferenceFix::Delete, false,
     nullptr, nullptr},
    {'M', L"cluster memberships", L"cluster_members", L"cluster_id", L"object_properties", L"object_id", L"cluster", ReferenceFix::Delete,
     false, nullptr, nullptr},
    {'O', L"access control entries", L"acl", L"object_id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"custom attributes", L"object_custom_attributes", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"object URLs", L"object_urls", L"object_id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete, true, nullptr,
     nullptr},
    {'O', L"trusted object lists", L"trusted_objects", L"object_id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete,
     true, nullptr, nullptr},
    {'O', L"trusted object entries", L"trusted_objects", L"trusted_object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"responsible user assignments", L"responsible_users", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"access snapshot entries", L"object_access_snapshot", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"polling state records", L"pollable_objects", L"id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"data collection target records", L"dc_targets", L"id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete,
     true, nullptr, nullptr},
    {'O', L"automatic binding settings", L"auto_bind_target", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"object version records", L"versionable_object", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"maintenance journal entries", L"maintenance_journal", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"active downtime records", L"active_downtimes", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"downtime log entries", L"downtime_log", L"object_id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"subnet to node links", L"nsmap", L"node_id", L"object_properties", L"object_id", L"node", ReferenceFix::Delete, true, nullptr,
     nullptr},
    {'O', L"zone proxy assignments", L"zone_proxies", L"object_id", L"object_properties", L"object_id", L"zone", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"zone proxy node references", L"zone_proxies", L"proxy_node", L"object_properties", L"object_id", L"proxy node",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"ICMP statistics records", L"icmp_statistics", L"object_id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete,
     true, nullptr, nullptr},
    {'O', L"ICMP target addresses", L"icmp_target_address_list", L"node_id", L"object_properties", L"object_id", L"node",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"software inventory records", L"software_inventory", L"node_id", L"object_properties", L"object_id", L"node",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"hardware inventory records", L"hardware_inventory", L"node_id", L"object_properties", L"object_id", L"node",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"node component records", L"node_components", L"node_id", L"object_properties", L"object_id", L"node", ReferenceFix::Delete,
     true, nullptr, nullptr},
    {'O', L"OSPF area records", L"ospf_areas", L"node_id", L"object_properties", L"object_id", L"node", ReferenceFix::Delete, true, nullptr,
     nullptr},
    {'O', L"OSPF neighbor records", L"ospf_neighbors", L"node_id", L"object_properties", L"object_id", L"node", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"SNMP agent records", L"node_snmp_agents", L"node_id", L"object_properties", L"object_id", L"node", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"interface IP addresses", L"interface_address_list", L"iface_id", L"object_properties", L"object_id", L"interface",
     ReferenceFix::Delete, false, nullptr, nullptr},
    {'O', L"interface VLAN assignments", L"interface_vlan_list", L"iface_id", L"object_properties", L"object_id", L"interface",
     ReferenceFix::Delete, false, nullptr, nullptr},
    {'O', L"cluster sync subnets", L"cluster_sync_subnets", L"cluster_id", L"object_properties", L"object_id", L"cluster",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"rack passive elements", L"rack_passive_elements", L"rack_id", L"object_properties", L"object_id", L"rack", ReferenceFix::Delete,
     true, nullptr, nullptr},
    {'O', L"room passive elements", L"room_passive_elements", L"room_id", L"object_properties", L"object_id", L"room", ReferenceFix::Delete,
     true, nullptr, nullptr},
    {'O', L"physical links (left side)", L"physical_links", L"left_object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"physical links (right side)", L"physical_links", L"right_object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"network map elements", L"network_map_elements", L"map_id", L"object_properties", L"object_id", L"network map",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"network map links", L"network_map_links", L"map_id", L"object_properties", L"object_id", L"network map", ReferenceFix::Delete,
     true, nullptr, nullptr},
    {'O', L"network map seed node entries", L"network_map_seed_nodes", L"map_id", L"object_properties", L"object_id", L"network map",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"network map seed node references", L"network_map_seed_nodes", L"seed_node_id", L"object_properties", L"object_id", L"seed node",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"network map deleted node records", L"network_map_deleted_nodes", L"map_id", L"object_properties", L"object_id", L"network map",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"dashboard elements", L"dashboard_elements", L"dashboard_id", L"object_properties", L"object_id", L"dashboard",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"dashboard template instances", L"dashboard_template_instances", L"dashboard_template_id", L"object_properties", L"object_id",
     L"dashboard template", ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"dashboard associations", L"dashboard_associations", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"dashboard associations", L"dashboard_associations", L"dashboard_id", L"object_properties", L"object_id",
     L"dashboard or network map", ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"business service downtime records", L"business_service_downtime", L"service_id", L"object_properties", L"object_id",
     L"business service", ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"asset properties", L"asset_properties", L"asset_id", L"object_properties", L"object_id", L"asset", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"VPN connector networks", L"vpn_connector_networks", L"vpn_id", L"object_properties", L"object_id", L"VPN connector",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"resource tags", L"resource_tags", L"resource_id", L"object_properties", L"object_id", L"resource", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"agent policies", L"ap_common", L"owner_id", L"object_properties", L"object_id", L"template", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'O', L"condition input mappings", L"cond_dci_map", L"condition_id", L"object_properties", L"object_id", L"condition",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"port stop list entries", L"port_stop_list", L"object_id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete,
     true, nullptr, nullptr},
    {'O', L"object AI memory entries", L"ai_memory", L"scope_id", L"object_properties", L"object_id", L"object", ReferenceFix::Delete, true,
     nullptr, L"scope_type='2'"},
    {'O', L"observation point hosts", L"observation_point_hosts", L"point_id", L"observation_points", L"id", L"observation point",
     ReferenceFix::Delete, false, nullptr, nullptr},
    {'O', L"radio interface records", L"radios", L"owner_id", L"(SELECT id FROM nodes UNION SELECT id FROM access_points)", L"id",
     L"node or access point", ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"cluster resources", L"cluster_resources", L"cluster_id", L"clusters", L"id", L"cluster", ReferenceFix::Delete, true, nullptr,
     nullptr},
    {'O', L"device configuration backups", L"device_configs", L"node_id", L"nodes", L"id", L"node", ReferenceFix::Delete, false, nullptr,
     nullptr},
    {'O', L"cached agent configurations", L"agent_config_cache", L"node_id", L"nodes", L"id", L"node", ReferenceFix::Delete, false, nullptr,
     nullptr},
    {'D', L"DCI custom schedules", L"dci_schedules", L"item_id", L"(SELECT item_id FROM items UNION SELECT item_id FROM dc_tables)",
     L"item_id", L"DCI", ReferenceFix::Delete, true, nullptr, nullptr},
    {'D', L"DCI access entries", L"dci_access", L"dci_id", L"(SELECT item_id FROM items UNION SELECT item_id FROM dc_tables)", L"item_id",
     L"DCI", ReferenceFix::Delete, true, nullptr, nullptr},
    {'D', L"table DCI columns", L"dc_table_columns", L"table_id", L"dc_tables", L"item_id", L"table DCI", ReferenceFix::Delete, true,
     nullptr, nullptr},
    {'D', L"table threshold conditions", L"dct_threshold_conditions", L"threshold_id", L"dct_thresholds", L"id", L"table threshold",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'D', L"table threshold instances", L"dct_threshold_instances", L"threshold_id", L"dct_thresholds", L"id", L"table threshold",
     ReferenceFix::Delete, true, nullptr, nullptr},
    {'O', L"poller node assignments", L"nodes", L"poller_node_id", L"object_properties", L"object_id", L"object", ReferenceFix::Reset, true,
     L"polling routing may change", nullptr},
    {'O', L"agent proxy assignments", L"nodes", L"proxy_node", L"object_properties", L"object_id", L"object", ReferenceFix::Reset, true,
     L"polling routing may change", nullptr},
    {'O', L"SNMP proxy assignments", L"nodes", L"snmp_proxy", L"object_properties", L"object_id", L"object", ReferenceFix::Reset, true,
     L"polling routing may change", nullptr},
    {'O', L"EtherNet/IP proxy assignments", L"nodes", L"eip_proxy", L"object_properties", L"object_id", L"object", ReferenceFix::Reset,
     true, L"polling routing may change", nullptr},
    {'O', L"ICMP proxy assignments", L"nodes", L"icmp_proxy", L"object_properties", L"object_id", L"object", ReferenceFix::Reset, true,
     L"polling routing may change", nullptr},
    {'O', L"SSH proxy assignments", L"nodes", L"ssh_proxy", L"object_properties", L"object_id", L"object", ReferenceFix::Reset, true,
     L"polling routing may change", nullptr},
    {'O', L"NETCONF proxy assignments", L"nodes", L"netconf_proxy", L"object_properties", L"object_id", L"object", ReferenceFix::Reset,
     true, L"polling routing may change", nullptr},
    {'O', L"VNC proxy assignments", L"nodes", L"vnc_proxy", L"object_properties", L"object_id", L"object", ReferenceFix::Reset, true,
     L"polling routing may change", nullptr},
    {'O', L"MQTT proxy assignments", L"nodes", L"mqtt_proxy", L"object_properties", L"object_id", L"object", ReferenceFix::Reset, true,
     L"polling routing may change", nullptr},
    {'O', L"Modbus proxy assignments", L"nodes", L"modbus_proxy", L"object_properties", L"object_id", L"object", ReferenceFix::Reset, true,
     L"polling routing may change", nullptr},
    {'O', L"physical container assignments of nodes", L"nodes", L"physical_container_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Reset, true, nullptr, nullptr},
    {'O', L"traffic observer analyzer node references", L"traffic_observers", L"node_id", L"nodes", L"id", L"node", ReferenceFix::Reset,
     true, nullptr, nullptr},
    {'O', L"observation point host node links", L"observation_point_hosts", L"node_id", L"nodes", L"id", L"node", ReferenceFix::Reset, true,
     nullptr, nullptr},
    {'O', L"parent interface references", L"interfaces", L"parent_iface", L"object_properties", L"object_id", L"interface",
     ReferenceFix::Reset, true, nullptr, nullptr},
    {'O', L"drill-down object references", L"object_properties", L"drilldown_object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Reset, true, nullptr, nullptr},
    {'O', L"condition source object references", L"conditions", L"source_object", L"object_properties", L"object_id", L"object",
     ReferenceFix::Reset, true, nullptr, nullptr},
    {'O', L"dashboard context object references", L"dashboards", L"forced_context_object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Reset, true, nullptr, nullptr},
    {'D', L"related object references of DCIs", L"items", L"related_object", L"object_properties", L"object_id", L"object",
     ReferenceFix::Reset, true, nullptr, nullptr},
    {'D', L"related object references of table DCIs", L"dc_tables", L"related_object", L"object_properties", L"object_id", L"object",
     ReferenceFix::Reset, true, nullptr, nullptr},
    {'R', L"zone assignments of nodes", L"nodes", L"zone_guid", L"zones", L"zone_guid", L"zone", ReferenceFix::Report, true, nullptr,
     nullptr},
    {'R', L"zone assignments of subnets", L"subnets", L"zone_guid", L"zones", L"zone_guid", L"zone", ReferenceFix::Report, true, nullptr,
     nullptr},
    {'R', L"deleted DCI list entries", L"dci_delete_list", L"node_id", L"object_properties", L"object_id", L"object", ReferenceFix::Report,
     true, nullptr, nullptr},
    {'R', L"business service check object references", L"business_service_checks", L"related_object", L"object_properties", L"object_id",
     L"object", ReferenceFix::Report, true, nullptr, nullptr},
    {'R', L"business service check prototype references", L"business_service_checks", L"prototype_service_id", L"object_properties",
     L"object_id", L"object", ReferenceFix::Report, true, nullptr, nullptr},
    {'R', L"business service check DCI references", L"business_service_checks", L"related_dci",
     L"(SELECT item_id FROM items UNION SELECT item_id FROM dc_tables)", L"item_id", L"DCI", ReferenceFix::Report, true, nullptr, nullptr},
    {'R', L"condition input node references", L"cond_dci_map", L"node_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Report, true, nullptr, nullptr},
    {'R', L"condition input DCI references", L"cond_dci_map", L"dci_id", L"(SELECT item_id FROM items UNION SELECT item_id FROM dc_tables)",
     L"item_id", L"DCI", ReferenceFix::Report, true, nullptr, nullptr},
    {'R', L"scheduled task object references", L"scheduled_tasks", L"object_id", L"object_properties", L"object_id", L"object",
     ReferenceFix::Report, true, nullptr, nullptr},
    {'R', L"dashboard template instance object references", L"dashboard_template_instances", L"instance_object_id", L"object_properties",
     L"object_id", L"object", ReferenceFix::Report, true, nullptr, nullptr},
    {'P', L"event processing rules", L"event_policy", L"chain_id", L"event_policy_chain", L"chain_id", L"chain", ReferenceFix::Delete,
     false, nullptr, nullptr},
    {'P', L"rule chain access entries", L"policy_chain_acl", L"chain_id", L"event_policy_chain", L"chain_id", L"chain",
     ReferenceFix::Delete, false, nullptr, nullptr},
    {'P', L"rule chain calls", L"policy_chain_call_list", L"target_chain_id", L"event_policy_chain", L"chain_id", L"chain",
     ReferenceFix::Delete, false, nullptr, nullptr},
    {'P', L"rule alarm category mappings", L"alarm_category_map", L"category_id", L"alarm_categories", L"id", L"alarm category",
     ReferenceFix::Delete, true, nullptr, nullptr},
};

// The outer join keeps referring rows that have no partner, and grouping gives one result row for
// each missing value. Cluster resources give SELECT c.cluster_id,count(*) FROM cluster_resources c
// LEFT OUTER JOIN clusters p ON p.id=c.cluster_id WHERE c.cluster_id<>0 AND p.id IS NULL GROUP BY
// c.cluster_id. CheckRule reads the value as column 0 and the count as column 1, so their order
// must stay.
String MissingReferenceQuery(const ReferenceRule &r)
{
   StringBuffer query;
   // The aliases are needed: the drill-down rule joins object_properties to itself, and some rules
   // give a parenthesised SELECT as the referenced table, whose columns can be named only through
   // p.
   query.append(String::format(L"SELECT c.%ls,count(*) FROM %ls c LEFT OUTER JOIN %ls p ON p.%ls=c.%ls WHERE ", r.column, r.table,
                               r.referencedTable, r.referencedColumn, r.column));
   // For these rules 0 means that nothing is referenced. In SQL a comparison with NULL is not
   // true, so this also drops NULLs; only rules without it can return a NULL group. Each rule that
   // resets needs it, because its own repair writes 0 and would otherwise be found again in the
   // next check.
   if (r.zeroSkipped)
      query.append(String::format(L"c.%ls<>0 AND ", r.column));
   // The prefix is put before the whole text, so a condition must start with a column of the
   // referring table, as scope_type='2' does. A second column in the same condition would get no
   // prefix.
   if (r.condition != nullptr)
      query.append(String::format(L"c.%ls AND ", r.condition));
   // The referenced column comes out NULL only where the join found no partner, provided that the
   // column holds no NULLs where it matches; an equality join guarantees that.
   query.append(String::format(L"p.%ls IS NULL GROUP BY c.%ls", r.referencedColumn, r.column));
   return query;
}

// Expects a rule that deletes or resets. Any fix other than Delete yields an UPDATE, so CheckRule
// must turn report-only rules away before it calls this.
String RepairStatement(const ReferenceRule &r, const String &value)
{
   // One statement repairs the whole group counted in the question. For value 120 the agent proxy
   // rule gives UPDATE nodes SET proxy_node=0 WHERE proxy_node=120. The value is inserted without
   // quotes, so the columns in s_rules must be numeric.
   String statement = (r.fix == ReferenceFix::Delete)
                          ? String::format(L"DELETE FROM %ls WHERE %ls=%ls", r.table, r.column, value.cstr())
                          : String::format(L"UPDATE %ls SET %ls=0 WHERE %ls=%ls", r.table, r.column, r.column, value.cstr());
   // The condition must be repeated here. Without it, the rule on ai_memory would also delete rows
   // of another scope_type that happen to hold the same scope_id, though the query never counted
   // them. It needs no prefix, as the statement uses a single table.
   return (r.condition != nullptr) ? statement + L" AND " + r.condition : statement;
}

// False when the guard failed before a result row.
bool CheckRule(const ReferenceRule &r)
{
   ResetBulkYesNo();
   db_result_t *rows = GuardedSelect(MissingReferenceQuery(r));
   // Two cases arrive here. If the guard failed, the false result ends the stage; if only the
   // query failed, the result is true and just this rule is skipped.
   if (rows == nullptr)
      return CheckGuard();
   // The exemption for built-in objects applies only to lookups in object_properties. In a rule
   // that looks in nodes or zones, a value such as 2 is an ordinary missing reference.
   bool objectReference = !wcscmp(r.referencedTable, L"object_properties");
   bool goOn = true;
   for (int row = 0; row < DBGetNumRows(rows); row++)
   {
      // Checked before each row, since questions for earlier rows may have taken a long time. The
      // loop is left by break, not return, so that the result is still freed.
      if (!CheckGuard())
      {
         goOn = false;
         break;
      }
      // A NULL refers to nothing; it would also make the repair statement unusable.
      if (DBIsNull(rows, row, 0))
         continue;
      // The text form goes into the repair statement unchanged, while the numeric form below
      // serves the built-in test and the message.
      String value = DBGetFieldAsString(rows, row, 0);
      uint32_t id = DBGetFieldUInt32(rows, row, 0);
      if (objectReference && IsBuiltInObject(id))
         continue;
      // Counted before the question, so a declined or failed repair still leaves the error on
      // record. One missing value counts as one error, however many rows hold it.
      g_dbCheckErrors++;
      StringBuffer message;
      // Two rows of attributes for a missing object 120 read: 2 custom attributes refer to
      // non-existing object [120] (object_custom_attributes.object_id). The closing parenthesis is
      // added later, so that a note can still go inside.
      message.append(String::format(L"%d %ls refer to non-existing %ls [%u] (%ls.%ls", DBGetFieldInt32(rows, row, 1), r.rowsDescription,
                                    r.referencedDescription, id, r.table, r.column));
      // The note warns of a side effect before the operator answers, as in (nodes.proxy_node,
      // polling routing may change).
      if (r.note != nullptr)
         message.append(String::format(L", %ls", r.note));
      message.append(L")");
      // Report-only rules end here: they count an error but never ask or write, and so never reach
      // RepairStatement.
      if (r.fix == ReferenceFix::Report)
      {
         WriteToTerminalEx(L"\n%ls\n", message.cstr());
         continue;
      }
      message.append((r.fix == ReferenceFix::Delete) ? L". Delete them?" : L". Reset them?");
      // The finished message is passed as an argument, not as the format, so a percent sign in a
      // description would be printed as it is. The guard is asked again after the answer, and a
      // refusal never reaches it.
      if (GetYesNoEx(L"%ls", message.cstr()) && CheckGuard())
         RepairWith(RepairStatement(r, value));
   }
   DBFreeResult(rows);
   // A guard that fails after the last row still gives true here; CheckRuleGroup notices it before
   // the next rule.
   return goOn;
}

// Runs the rules of one letter as one stage, in the order of s_rules. Rules of a group need not be
// adjacent in the table: group O resumes after a block of group D.
void CheckRuleGroup(char group, const wchar_t *stageName)
{
   int count = 0;
   // The number of matching rules is the stage's total. The test must stay the same as in the loop
   // below, or the progress would not add up to that total.
   for (const ReferenceRule &r : s_rules)
      count += (r.group == group) ? 1 : 0;
   StartStage(stageName, count);
   for (const ReferenceRule &r : s_rules)
   {
      if (r.group != group)
         continue;
      // The guard is tested first, so no query is built for a rule once it has failed. Leaving the
      // loop drops the rest of the group, not just this rule.
      if (!CheckGuard() || !CheckRule(r))
         break;
      // Reached also for a rule whose query failed while the guard held, so a skipped rule still
      // moves the progress on.
      UpdateStageProgress(1);
   }
   // Stands outside the loop so that a stage cut short is closed as well.
   EndStage();
}
} // namespace

// Gives read access to the same table that the stages use. It is static, so the pointer stays
// valid for the whole run and must not be freed. The size is returned separately because a pointer
// does not carry the array's length. The count must point to a variable; null is not accepted.
const ReferenceRule *GetReferenceRules(size_t *count)
{
   *count = sizeof(s_rules) / sizeof(s_rules[0]);
   return s_rules;
}

// Picks a group by its letter at run time. A letter that is not listed starts no stage and reports
// nothing, so a new group needs an entry here besides its rules in s_rules.
void CheckReferenceGroup(char group)
{
   // These names also appear in the separate functions below. Both places must be changed
   // together, or one group would run under two names. The order of entries has no effect, since a
   // call selects a single letter.
   static const struct
   {
      char group;
      const wchar_t *stageName;
   } groups[] = {{'M', L"Membership references"},
                 {'P', L"Event processing policy references"},
                 {'O', L"Object references"},
                 {'D', L"Data collection references"},
                 {'R', L"References reported only"}};
   for (const auto &g : groups)
   {
      // Letters in the list are unique, so the loop starts at most one stage even though it runs
      // to the end.
      if (g.group == group)
         CheckRuleGroup(group, g.stageName);
   }
}

// No rule of this group skips 0, so a membership row whose container, subnet or cluster id is 0 is
// treated as a broken reference. For nsmap only the subnet side is checked here; its node side
// belongs to the object references.
void CheckMembershipReferences()
{
   CheckRuleGroup('M', L"Membership references");
}

// Deleting rules of a missing chain from event_policy can orphan the actions, filters and other
// elements of those rules. CheckPolicyRuleReferences finds them only if it runs afterwards.
void CheckPolicyReferences()
{
   CheckRuleGroup('P', L"Event processing policy references");
}

// Deletions come before resets in this group. Most rules look in object_properties and accept an
// object of whatever class, so a node_id that names an existing rack passes; rules that look in
// nodes, clusters or observation_points are stricter.
void CheckObjectReferences()
{
   CheckRuleGroup('O', L"Object references");
}

// Rules for schedules and access entries accept an id found in either items or dc_tables, because
// both kinds of DCI can be meant. Column definitions are looked up in dc_tables alone, so an id
// that exists only in items counts as missing there.
void CheckDataCollectionReferences()
{
   CheckRuleGroup('D', L"Data collection references");
}

// The letter only selects the stage. What keeps these rules from writing is the Report value in
// each of them; a rule given this letter with Delete would still ask and delete.
void CheckReportedReferences()
{
   CheckRuleGroup('R', L"References reported only");
}
