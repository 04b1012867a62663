CREATE TABLE object_containers (
   id integer not null,
   object_class integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE container_members (
   container_id integer not null,
   object_id integer not null,
   PRIMARY KEY(container_id,object_id)
);

CREATE TABLE auto_bind_target (
   object_id integer not null,
   bind_filter_1 $SQL:TEXT null,
   bind_filter_2 $SQL:TEXT null,
   flags integer not null,
   PRIMARY KEY(object_id)
);

CREATE TABLE zones (
   id integer not null,
   zone_guid integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE zone_proxies (
   object_id integer not null,
   proxy_node integer not null,
   PRIMARY KEY(object_id,proxy_node)
);

CREATE TABLE snmp_communities (
   zone integer not null,
   id integer not null,
   community $SQL:TEXT null,
   PRIMARY KEY(id,zone)
);

CREATE TABLE usm_credentials (
   zone integer not null,
   id integer not null,
   user_name $SQL:TEXT null,
   auth_method integer null,
   priv_method integer null,
   auth_password $SQL:TEXT null,
   priv_password $SQL:TEXT null,
   comments varchar(255) null,
   PRIMARY KEY(id,zone)
);

CREATE TABLE shared_secrets (
   zone integer not null,
   id integer not null,
   secret $SQL:TEXT null,
   PRIMARY KEY(id,zone)
);

CREATE TABLE ssh_credentials (
   zone_uin integer not null,
   id integer not null,
   login varchar(63) null,
   password $SQL:TEXT null,
   key_id integer not null,
   PRIMARY KEY(zone_uin,id)
);

CREATE TABLE well_known_ports (
   tag varchar(15) not null,
   zone integer not null,
   id integer not null,
   port integer null,
   PRIMARY KEY(tag,zone,id)
);

CREATE TABLE subnets (
   id integer not null,
   ip_addr varchar(48) not null,
   ip_netmask integer not null,
   zone_guid integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE nsmap (
   subnet_id integer not null,
   node_id integer not null,
   PRIMARY KEY(subnet_id,node_id)
);

CREATE TABLE interfaces (
   id integer not null,
   node_id integer not null,
   if_type integer not null,
   if_index integer not null,
   mac_addr varchar(24) null,
   required_polls integer not null,
   bridge_port integer not null,
   phy_chassis integer not null,
   phy_module integer not null,
   phy_pic integer not null,
   phy_port integer not null,
   peer_node_id integer not null,
   peer_if_id integer not null,
   description varchar(255) null,
   admin_state integer not null,
   oper_state integer not null,
   dot1x_pae_state integer not null,
   dot1x_backend_state integer not null,
   peer_proto integer not null,
   mtu integer not null,
   speed $SQL:INT64 not null,
   parent_iface integer not null,
   iftable_suffix varchar(127) null,
   last_known_oper_state integer not null,
   last_known_admin_state integer not null,
   if_alias varchar(255) null,
   ospf_area varchar(15) null,
   ospf_if_type integer not null,
   ospf_if_state integer not null,
   stp_port_state integer not null,
   if_name varchar(255) null,
   peer_last_updated $SQL:INT64 not null,
   max_speed $SQL:INT64 not null,
   state_before_maintenance varchar(4000) null,
   last_known_speed $SQL:INT64 not null,
   PRIMARY KEY(id)
);

CREATE TABLE interface_address_list (
   iface_id integer not null,
   ip_addr varchar(48) not null,
   ip_netmask integer not null,
   PRIMARY KEY(iface_id,ip_addr)
);

CREATE TABLE interface_vlan_list (
   iface_id integer not null,
   vlan_id integer not null,
   PRIMARY KEY(iface_id,vlan_id)
);

CREATE TABLE clusters (
   id integer not null,
   cluster_type integer not null,
   zone_guid integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE cluster_members (
   cluster_id integer not null,
   node_id integer not null,
   PRIMARY KEY(cluster_id,node_id)
);

CREATE TABLE cluster_sync_subnets (
   cluster_id integer not null,
   subnet_addr varchar(48) not null,
   subnet_mask integer not null,
   PRIMARY KEY(cluster_id,subnet_addr)
);

CREATE TABLE cluster_resources (
   cluster_id integer not null,
   resource_id integer not null,
   resource_name varchar(255) null,
   ip_addr varchar(48) null,
   current_owner integer not null,
   PRIMARY KEY(cluster_id,resource_id)
);

CREATE TABLE access_points (
   id integer not null,
   mac_address varchar(24) null,
   vendor varchar(64) null,
   model varchar(128) null,
   serial_number varchar(64) null,
   domain_id integer not null,
   controller_id integer not null,
   ap_state integer not null,
   ap_index integer not null,
   grace_period_start $SQL:INT64 not null,
   peer_node_id integer not null,
   peer_if_id integer not null,
   peer_proto integer not null,
   down_since $SQL:INT64 not null,
   PRIMARY KEY(id)
);

CREATE TABLE sensors (
   id integer not null,
   mac_address varchar(24) null,
   device_class integer not null,
   vendor varchar(128) null,
   model varchar(127) null,
   serial_number varchar(63) null,
   device_address varchar(127) null,
   modbus_unit_id integer not null,
   gateway_node integer not null,
   capabilities integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE radios (
   owner_id integer not null,
   radio_index integer not null,
   if_index integer not null,
   name varchar(63) null,
   bssid varchar(12) not null,
   ssid varchar(32) null,
   frequency integer not null,
   band integer not null,
   channel integer not null,
   power_dbm integer not null,
   power_mw integer not null,
   PRIMARY KEY(owner_id,radio_index,bssid)
);

CREATE TABLE mobile_devices (
   id integer not null,
   device_id varchar(64) null,
   vendor varchar(64) null,
   model varchar(128) null,
   serial_number varchar(64) null,
   os_name varchar(32) null,
   os_version varchar(64) null,
   user_id varchar(64) null,
   battery_level integer not null,
   comm_protocol varchar(31) null,
   speed $SQL:DOUBLE not null,
   direction integer not null,
   altitude integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE assets (
   id integer not null,
   linked_object_id integer not null,
   component_serial varchar(63) null,
   last_update_timestamp integer not null,
   last_update_uid integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE versionable_object (
   object_id integer not null,
   version integer not null,
   PRIMARY KEY(object_id)
);

CREATE TABLE conditions (
   id integer not null,
   activation_event integer not null,
   deactivation_event integer not null,
   source_object integer not null,
   active_status integer not null,
   inactive_status integer not null,
   script $SQL:TEXT null,
   PRIMARY KEY(id)
);

CREATE TABLE cond_dci_map (
   condition_id integer not null,
   sequence_number integer not null,
   dci_id integer not null,
   node_id integer not null,
   dci_func integer not null,
   num_polls integer not null,
   PRIMARY KEY(condition_id,sequence_number)
);

CREATE TABLE templates (
   id integer not null,
   exclusion_group varchar(63) null,
   PRIMARY KEY(id)
);

CREATE TABLE dct_node_map (
   template_id integer not null,
   node_id integer not null,
   PRIMARY KEY(template_id,node_id)
);

CREATE TABLE facilities (
   id integer not null,
   settlement_lag integer not null,
   provider_id varchar(63) null,
   PRIMARY KEY(id)
);

CREATE TABLE cooling_zones (
   id integer not null,
   zone_type integer not null,
   rated_capacity integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE chassis (
   id integer not null,
   controller_id integer not null,
   rack_id integer not null,
   rack_image_front varchar(36) null,
   rack_image_rear varchar(36) null,
   rack_position integer not null,
   rack_height integer not null,
   rack_orientation integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE dashboards (
   id integer not null,
   num_columns integer not null,
   display_priority integer not null,
   forced_context_object_id integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE dashboard_elements (
   dashboard_id integer not null,
   element_id integer not null,
   element_type integer not null,
   element_data $SQL:TEXT null,
   layout_data $SQL:TEXT null,
   element_guid char(36) not null,
   PRIMARY KEY(dashboard_id,element_id)
);

CREATE TABLE dashboard_templates (
   id integer not null,
   num_columns integer not null,
   name_template varchar(255) null,
   PRIMARY KEY(id)
);

CREATE TABLE dashboard_template_instances (
   dashboard_template_id integer not null,
   instance_object_id integer not null,
   instance_dashboard_id integer not null,
   PRIMARY KEY(dashboard_template_id,instance_object_id)
);

CREATE TABLE cloud_domains (
   id integer not null,
   connector_name varchar(63) not null,
   credentials $SQL:TEXT null,
   discovery_filter varchar(4000) null,
   removal_policy smallint not null,
   grace_period integer not null,
   last_discovery_status smallint not null,
   last_discovery_time $SQL:INT64 not null,
   last_discovery_msg varchar(4000) null,
   PRIMARY KEY(id)
);

CREATE TABLE resources (
   id integer not null,
   parent_id integer not null,
   cloud_resource_id varchar(1024) not null,
   resource_type varchar(256) not null,
   region varchar(128) null,
   state smallint not null,
   provider_state varchar(256) null,
   linked_node_id integer not null,
   account_id varchar(256) null,
   last_discovery_time $SQL:INT64 not null,
   connector_data $SQL:TEXT null,
   PRIMARY KEY(id)
);

CREATE TABLE resource_tags (
   resource_id integer not null,
   tag_key varchar(256) not null,
   tag_value varchar(1024) null,
   PRIMARY KEY(resource_id,tag_key)
);

CREATE TABLE vpn_connectors (
   id integer not null,
   node_id integer not null,
   peer_gateway integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE vpn_connector_networks (
   vpn_id integer not null,
   network_type integer not null,
   ip_addr varchar(48) not null,
   ip_netmask integer not null
);
