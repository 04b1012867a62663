CREATE TABLE idata (
   node_id integer not null,
   item_id integer not null,
   idata_timestamp $SQL:INT64 not null,
   idata_value varchar(255) null,
   raw_value varchar(255) null,
   PRIMARY KEY(node_id,item_id,idata_timestamp)
);

CREATE TABLE tdata (
   node_id integer not null,
   item_id integer not null,
   tdata_timestamp $SQL:INT64 not null,
   tdata_value $SQL:TEXT null,
   PRIMARY KEY(node_id,item_id,tdata_timestamp)
);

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
