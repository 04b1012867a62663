CREATE TABLE idata (
   item_id integer not null,
   idata_timestamp $SQL:INT64 not null,
   idata_value varchar(255) null,
   raw_value varchar(255) null,
   PRIMARY KEY(item_id,idata_timestamp)
)$SQL:KEY_ORDER;

CREATE TABLE tdata (
   item_id integer not null,
   tdata_timestamp $SQL:INT64 not null,
   tdata_value $SQL:TEXT null,
   PRIMARY KEY(item_id,tdata_timestamp)
)$SQL:KEY_ORDER;

CREATE TABLE raw_dci_values (
   item_id integer not null,
   raw_value varchar(255) null,
   transformed_value varchar(255) null,
   last_poll_time $SQL:INT64 not null,
   cache_timestamp $SQL:INT64 not null,
   anomaly_detected char(1) not null,
   PRIMARY KEY(item_id)
);

CREATE TABLE dci_sample_attributes (
   item_id integer not null,
   sample_timestamp $SQL:INT64 not null,
   quality integer not null,
   flags integer not null,
   lower_bound $SQL:DOUBLE not null,
   upper_bound $SQL:DOUBLE not null,
   completeness $SQL:DOUBLE not null,
   method_id integer not null,
   PRIMARY KEY(item_id,sample_timestamp)
);

CREATE TABLE dci_delete_list (
   node_id integer not null,
   dci_id integer not null,
   type char(1) not null,
   PRIMARY KEY(node_id,dci_id)
);

CREATE TABLE dc_targets (
   id integer not null,
   geolocation_ctrl_mode integer not null,
   geo_areas varchar(2000),
   web_service_proxy integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE dci_schedules (
   item_id integer not null,
   schedule_id integer not null,
   schedule varchar(255) not null,
   PRIMARY KEY(item_id,schedule_id)
);

CREATE TABLE dci_access (
   dci_id integer not null,
   user_id integer not null,
   PRIMARY KEY(dci_id,user_id)
);

CREATE TABLE items (
   item_id integer not null,
   node_id integer not null,
   template_id integer not null,
   name varchar(1023) null,
   source integer not null,
   datatype integer not null,
   polling_interval integer not null,
   retention_time integer not null,
   status integer not null,
   delta_calculation integer not null,
   transformation $SQL:TEXT null,
   description varchar(255) null,
   instance varchar(1023) null,
   template_item_id integer not null,
   flags integer not null,
   resource_id integer not null,
   proxy_node integer not null,
   multiplier integer null,
   units_name varchar(63) null,
   perftab_settings $SQL:TEXT null,
   system_tag varchar(63) null,
   snmp_port integer not null,
   snmp_raw_value_type integer null,
   instd_method integer not null,
   instd_data varchar(1023) null,
   instd_filter $SQL:TEXT null,
   samples integer null,
   sample_save_interval integer not null,
   comments $SQL:TEXT null,
   guid varchar(36) not null,
   npe_name varchar(15) null,
   instance_retention_time integer not null,
   grace_period_start $SQL:INT64 not null,
   related_object integer not null,
   polling_schedule_type char(1) not null,
   retention_type char(1) not null,
   polling_interval_src varchar(255) null,
   retention_time_src varchar(255) null,
   snmp_version integer not null,
   state_flags integer not null,
   all_rearmed_event integer not null,
   transformed_datatype integer not null,
   user_tag varchar(63) null,
   thresholds_disable_end_time $SQL:INT64 not null,
   snmp_context varchar(255) null,
   anomaly_profile $SQL:TEXT null,
   anomaly_profile_timestamp $SQL:INT64 null,
   ai_hint varchar(2000) null,
   aggregation_disabled char(1) not null,
   hourly_retention integer null,
   daily_retention integer null,
   aggregation_watermark $SQL:INT64 null,
   mapping_table_id integer not null,
   snmp_agent_name varchar(63) null,
   PRIMARY KEY(item_id)
);

CREATE INDEX idx_items_node_id ON items(node_id);

CREATE TABLE thresholds (
   threshold_id integer not null,
   item_id integer not null,
   sequence_number integer not null,
   fire_value varchar(255),
   rearm_value varchar(255),
   check_function integer not null,
   check_operation integer not null,
   sample_count integer not null,
   script $SQL:TEXT,
   event_code integer not null,
   rearm_event_code integer not null,
   repeat_interval integer not null,
   current_state integer not null,
   current_severity integer not null,
   last_event_timestamp $SQL:INT64 not null,
   match_count integer not null,
   clear_match_count integer not null,
   state_before_maint char(1) not null,
   last_checked_value varchar(255),
   last_event_message varchar(2000),
   is_disabled char(1) not null,
   deactivation_sample_count integer not null,
   regenerate_on_value_change char(1) not null,
   PRIMARY KEY(threshold_id)
);

CREATE INDEX idx_thresholds_item_id ON thresholds(item_id);

CREATE TABLE dct_threshold_instances (
   threshold_id integer not null,
   instance_id integer not null,
   instance varchar(1023) not null,
   match_count integer not null,
   is_active char(1) not null,
   tt_row_number integer not null,
   clear_match_count integer not null,
   maint_copy char(1) not null,
   PRIMARY KEY(threshold_id,instance_id)
);

CREATE TABLE dc_tables (
   item_id integer not null,
   node_id integer not null,
   template_id integer not null,
   template_item_id integer not null,
   name varchar(1023) null,
   description varchar(255) null,
   flags integer not null,
   source integer not null,
   snmp_port integer not null,
   polling_interval integer not null,
   retention_time integer not null,
   status integer not null,
   system_tag varchar(63) null,
   resource_id integer not null,
   proxy_node integer not null,
   perftab_settings $SQL:TEXT null,
   transformation_script $SQL:TEXT null,
   comments $SQL:TEXT null,
   guid varchar(36) not null,
   instd_method integer not null,
   instd_data varchar(1023) null,
   instd_filter $SQL:TEXT null,
   instance varchar(1023) null,
   instance_retention_time integer not null,
   grace_period_start $SQL:INT64 not null,
   related_object integer not null,
   polling_interval_src varchar(255) null,
   retention_time_src varchar(255) null,
   polling_schedule_type char(1) not null,
   retention_type char(1) not null,
   snmp_version integer not null,
   state_flags integer not null,
   user_tag varchar(63) null,
   thresholds_disable_end_time $SQL:INT64 not null,
   snmp_context varchar(255) null,
   snmp_agent_name varchar(63) null,
   PRIMARY KEY(item_id)
);

CREATE INDEX idx_dc_tables_node_id ON dc_tables(node_id);

CREATE TABLE dc_table_columns (
   table_id integer not null,
   sequence_number integer not null,
   column_name varchar(63) not null,
   snmp_oid varchar(1023) null,
   flags integer not null,
   display_name varchar(255) null,
   PRIMARY KEY(table_id,column_name)
);

CREATE TABLE dct_thresholds (
   id integer not null,
   table_id integer not null,
   sequence_number integer not null,
   activation_event integer not null,
   deactivation_event integer not null,
   sample_count integer not null,
   deactivation_sample_count integer not null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_dct_thresholds_table_id ON dct_thresholds(table_id);

CREATE TABLE dct_threshold_conditions (
   threshold_id integer not null,
   group_id integer not null,
   sequence_number integer not null,
   column_name varchar(63) null,
   check_operation integer not null,
   check_value varchar(255) null,
   PRIMARY KEY(threshold_id,group_id,sequence_number)
);

CREATE TABLE dci_summary_tables (
   id integer not null,
   guid varchar(36) not null,
   menu_path varchar(255) not null,
   title varchar(255) null,
   node_filter $SQL:TEXT null,
   flags integer not null,
   columns $SQL:TEXT null,
   table_dci_name varchar(255) null,
   PRIMARY KEY(id)
);

CREATE TABLE dci_summary_table_acl (
   table_id integer not null,
   user_id integer not null,
   PRIMARY KEY(table_id,user_id)
);
