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
   connector_name varchar(63) not null,
   credentials varchar(4000) null,
   zone_uin integer not null,
   node_id integer not null,
   removal_policy smallint not null,
   grace_period integer not null,
   sync_config varchar(4000) null,
   last_discovery_status smallint not null,
   last_discovery_time integer not null,
   last_discovery_msg varchar(4000) null,
   PRIMARY KEY(id)
);

CREATE TABLE asset_properties (
   asset_id integer not null,
   attr_name varchar(63) not null,
   value varchar(2000) null,
   PRIMARY KEY(asset_id,attr_name)
);

CREATE TABLE am_attributes (
   attr_name varchar(63) not null,
   display_name varchar(255) null,
   data_type integer not null,
   is_mandatory char(1) not null,
   is_unique char(1) not null,
   is_hidden char(1) not null,
   autofill_script $SQL:TEXT null,
   range_min integer not null,
   range_max integer not null,
   sys_type integer not null,
   PRIMARY KEY(attr_name)
);

CREATE TABLE am_enum_values (
   attr_name varchar(63) not null,
   value varchar(63) not null,
   display_name varchar(255) not null,
   PRIMARY KEY(attr_name,value)
);

CREATE TABLE asset_change_log (
   record_id $SQL:INT64 not null,
   operation_timestamp integer not null,
   asset_id integer not null,
   attribute_name varchar(63) null,
   operation integer not null,
   old_value varchar(2000) null,
   new_value varchar(2000) null,
   user_id integer not null,
   linked_object_id integer not null,
   PRIMARY KEY(record_id)
);
CREATE INDEX idx_srv_asset_log_timestamp ON asset_change_log(operation_timestamp);
CREATE INDEX idx_srv_asset_log_asset_id ON asset_change_log(asset_id);

CREATE TABLE power_domains (
   id integer not null,
   domain_type integer not null,
   feed_tag varchar(15) null,
   rated_power integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE physical_links (
   id integer not null,
   description varchar(255) not null,
   left_object_id integer not null,
   left_patch_pannel_id integer not null,
   left_port_number integer not null,
   left_front char(1) not null,
   right_object_id integer not null,
   right_patch_pannel_id integer not null,
   right_port_number integer not null,
   right_front char(1) not null,
   PRIMARY KEY(id)
);

CREATE TABLE racks (
   id integer not null,
   height integer not null,
   top_bottom_num char(1) not null,
   width integer not null,
   depth integer not null,
   room_x integer not null,
   room_y integer not null,
   room_rotation integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE rack_passive_elements (
   id integer not null,
   rack_id integer not null,
   name varchar(255) null,
   type integer not null,
   position integer not null,
   height integer not null,
   orientation integer not null,
   port_count integer not null,
   image_front varchar(36) null,
   image_rear varchar(36) null,
   PRIMARY KEY(id)
);

CREATE TABLE rooms (
   id integer not null,
   room_type integer not null,
   outline $SQL:TEXT null,
   height integer not null,
   grid_origin_x integer not null,
   grid_origin_y integer not null,
   grid_tile_size integer not null,
   grid_labels integer not null,
   background_image varchar(36) null,
   background_scale integer not null,
   background_x integer not null,
   background_y integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE room_passive_elements (
   id integer not null,
   room_id integer not null,
   name varchar(255) null,
   type integer not null,
   x integer not null,
   y integer not null,
   rotation integer not null,
   width integer not null,
   depth integer not null,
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
   local_networks varchar(4000) null,
   state smallint not null,
   provider_state varchar(255) null,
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
