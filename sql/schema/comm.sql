CREATE TABLE port_layouts (
   device_oid varchar(255) not null,
   numbering_scheme integer not null,
   row_count integer not null,
   layout_data $SQL:TEXT null,
   PRIMARY KEY(device_oid)
);

CREATE TABLE ap_common (
   guid varchar(36) not null,
   policy_name varchar(63) not null,
   owner_id integer not null,
   policy_type varchar(31) not null,
   file_content $SQL:TEXT null,
   version integer not null,
   flags integer not null,
   last_modified integer not null,
   PRIMARY KEY(guid)
);

CREATE INDEX idx_ap_common_owner ON ap_common(owner_id);

CREATE TABLE agent_pkg (
   pkg_id integer not null,
   pkg_name varchar(63) null,
   version varchar(31) null,
   description varchar(255) null,
   platform varchar(63) null,
   pkg_file varchar(255) null,
   pkg_type varchar(15) null,
   command varchar(4000) null,
   PRIMARY KEY(pkg_id)
);

CREATE TABLE package_deployment_jobs (
   id integer not null,
   pkg_id integer not null,
   node_id integer not null,
   user_id integer not null,
   creation_time $SQL:INT64 not null,
   execution_time $SQL:INT64 not null,
   completion_time $SQL:INT64 not null,
   status integer not null,
   failure_reason varchar(255) null,
   retry_count integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE package_deployment_log (
   job_id integer not null,
   execution_time $SQL:INT64 not null,
   completion_time $SQL:INT64 not null,
   node_id integer not null,
   user_id integer not null,
   status integer not null,
   failure_reason varchar(255) null,
   pkg_id integer not null,
   pkg_type varchar(15) null,
   pkg_name varchar(63) null,
   version varchar(31) null,
   platform varchar(63) null,
   pkg_file varchar(255) null,
   command varchar(255) null,
   description varchar(255) null,
   PRIMARY KEY(job_id)
);

CREATE INDEX idx_pkg_deploy_log_exec_time ON package_deployment_log(execution_time);
CREATE INDEX idx_pkglog_node ON package_deployment_log(node_id);

CREATE TABLE hardware_inventory (
   node_id integer not null,
   category integer not null,
   component_index integer not null,
   hw_type varchar(47) null,
   vendor varchar(127) null,
   model varchar(127) null,
   location varchar(63) null,
   capacity $SQL:INT64 null,
   part_number varchar(63) null,
   serial_number varchar(63) null,
   description varchar(255) null,
   PRIMARY KEY(node_id,category,component_index)
);

CREATE TABLE icmp_statistics (
   object_id integer not null,
   poll_target varchar(63) not null,
   min_response_time integer not null,
   max_response_time integer not null,
   avg_response_time integer not null,
   last_response_time integer not null,
   packet_loss integer not null,
   jitter integer not null,
   sample_count integer not null,
   raw_response_times $SQL:TEXT null,
   PRIMARY KEY(object_id,poll_target)
);

CREATE TABLE otel_log (
   id $SQL:INT64 not null,
   log_timestamp $SQL:INT64 not null,
   origin_timestamp $SQL:INT64 not null,
   observed_timestamp $SQL:INT64 not null,
   node_id integer not null,
   zone_uin integer not null,
   service_name varchar(127) null,
   scope_name varchar(127) null,
   severity_number integer not null,
   severity_text varchar(31) null,
   trace_id varchar(32) null,
   span_id varchar(16) null,
   flags integer not null,
   dropped_attributes_count integer not null,
   body $SQL:TEXT null,
   attributes $SQL:TEXT null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_otel_log_timestamp ON otel_log(log_timestamp);
CREATE INDEX idx_otel_log_node ON otel_log(node_id);
CREATE INDEX idx_otel_log_trace ON otel_log(trace_id);

CREATE TABLE syslog (
   msg_id $SQL:INT64 not null,
   msg_timestamp $SQL:INT64 not null,
   facility integer not null,
   severity integer not null,
   source_object_id integer not null,
   zone_uin integer not null,
   hostname varchar(127) null,
   msg_tag varchar(48) null,
   msg_text $SQL:TEXT null,
   msg_procid varchar(128) null,
   msg_msgid varchar(32) null,
   msg_sd $SQL:TEXT null,
   PRIMARY KEY(msg_id)
);

CREATE INDEX idx_syslog_msg_timestamp ON syslog(msg_timestamp);
CREATE INDEX idx_syslog_source ON syslog(source_object_id);

CREATE TABLE win_event_log (
   id $SQL:INT64 not null,
   event_timestamp $SQL:INT64 not null,
   node_id integer not null,
   zone_uin integer not null,
   origin_timestamp $SQL:INT64 not null,
   log_name varchar(63) null,
   event_source varchar(127) null,
   event_severity integer not null,
   event_code integer not null,
   message varchar(2000) null,
   raw_data $SQL:TEXT null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_win_event_log_timestamp ON win_event_log(event_timestamp);
CREATE INDEX idx_win_event_log_node ON win_event_log(node_id);

CREATE TABLE lp_absence_state (
   parser_type char(1) not null,
   rule_guid varchar(36) not null,
   object_id integer not null,
   last_match_time integer not null,
   last_alert_time integer not null,
   PRIMARY KEY(parser_type,rule_guid,object_id)
);

CREATE TABLE snmp_trap_cfg (
   trap_id integer not null,
   guid varchar(36) not null,
   snmp_oid varchar(255) not null,
   event_code integer not null,
   description varchar(255) null,
   user_tag varchar(63) null,
   transformation_script $SQL:TEXT null,
   PRIMARY KEY(trap_id)
);

CREATE TABLE snmp_trap_pmap (
   trap_id integer not null,
   parameter integer not null,
   snmp_oid varchar(255) null,
   description varchar(255) null,
   flags integer not null,
   PRIMARY KEY(trap_id,parameter)
);

CREATE TABLE snmp_trap_log (
   trap_id $SQL:INT64 not null,
   trap_timestamp $SQL:INT64 not null,
   ip_addr varchar(48) not null,
   object_id integer not null,
   zone_uin integer not null,
   trap_oid varchar(255) not null,
   trap_varlist $SQL:TEXT null,
   PRIMARY KEY(trap_id)
);

CREATE INDEX idx_snmp_trap_log_tstamp ON snmp_trap_log(trap_timestamp);
CREATE INDEX idx_snmp_trap_log_oid ON snmp_trap_log(object_id);

CREATE TABLE ssh_keys (
   id integer not null,
   name varchar(255) not null,
   public_key $SQL:TEXT null,
   private_key $SQL:TEXT null,
   PRIMARY KEY(id)
);

CREATE TABLE certificate_action_log (
   record_id integer not null,
   operation_timestamp integer not null,
   operation integer not null,
   user_id integer not null,
   node_id integer not null,
   node_guid varchar(36) null,
   cert_type integer not null,
   subject varchar(255) null,
   serial $SQL:INT64 not null,
   PRIMARY KEY(record_id)
);

CREATE INDEX idx_cert_action_log_timestamp ON certificate_action_log(operation_timestamp);
