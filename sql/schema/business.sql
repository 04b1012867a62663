CREATE TABLE business_services (
   id integer not null,
   prototype_id integer not null,
   instance varchar(1023) null,
   object_status_threshold integer not null,
   dci_status_threshold integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE business_service_prototypes (
   id integer not null,
   instance_method integer not null,
   instance_data varchar(1023) null,
   instance_source integer not null,
   instance_filter $SQL:TEXT null,
   object_status_threshold integer not null,
   dci_status_threshold integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE business_service_checks (
   id integer not null,
   service_id integer not null,
   prototype_service_id integer not null,
   prototype_check_id integer not null,
   type integer not null,
   description varchar(1023) null,
   related_object integer not null,
   related_dci integer not null,
   status_threshold integer not null,
   content $SQL:TEXT null,
   status integer not null,
   current_ticket integer not null,
   failure_reason varchar(255) null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_business_service_checks_service ON business_service_checks(service_id);

CREATE TABLE business_service_tickets (
   ticket_id integer not null,
   original_ticket_id integer not null,
   original_service_id integer not null,
   check_id integer not null,
   check_description varchar(1023) null,
   service_id integer not null,
   create_timestamp $SQL:INT64 not null,
   close_timestamp $SQL:INT64 not null,
   reason varchar(255) null,
   PRIMARY KEY(ticket_id)
);

CREATE INDEX idx_business_service_tickets_service ON business_service_tickets(service_id);

CREATE TABLE business_service_downtime (
   record_id integer not null,
   service_id integer not null,
   from_timestamp $SQL:INT64 not null,
   to_timestamp $SQL:INT64 not null,
   PRIMARY KEY(record_id)
);

CREATE INDEX idx_business_service_downtime_service ON business_service_downtime(service_id);

CREATE TABLE traffic_observers (
   id integer not null,
   connector_name varchar(63) null,
   credentials $SQL:TEXT null,
   zone_uin integer not null,
   node_id integer not null,
   removal_policy integer not null,
   grace_period integer not null,
   sync_config $SQL:TEXT null,
   last_discovery_status integer not null,
   last_discovery_time integer not null,
   last_discovery_msg varchar(255) null,
   PRIMARY KEY(id)
);

CREATE TABLE observation_points (
   id integer not null,
   observer_id integer not null,
   external_id varchar(127) not null,
   point_type varchar(31) null,
   in_scope char(1) not null,
   zone_uin integer not null,
   sampling_rate integer not null,
   local_networks varchar(3999) null,
   state integer not null,
   provider_state varchar(63) null,
   last_discovery_time integer not null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_observation_points_observer ON observation_points(observer_id);

CREATE TABLE observation_point_hosts (
   point_id integer not null,
   host_key varchar(127) not null,
   ip_addr varchar(48) not null,
   vlan integer not null,
   node_id integer not null,
   first_seen integer not null,
   last_seen integer not null,
   PRIMARY KEY(point_id,host_key)
);

CREATE INDEX idx_observation_point_hosts_node ON observation_point_hosts(node_id);
