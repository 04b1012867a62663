CREATE TABLE address_lists (
   list_type integer not null,
   community_id integer not null,
   zone_uin integer not null,
   proxy_id integer not null,
   addr_type integer not null,
   addr1 varchar(48) not null,
   addr2 varchar(48) not null,
   comments $SQL:TEXT null
);
CREATE INDEX idx_address_lists_list_type ON address_lists(list_type);

CREATE TABLE connection_history (
   record_id $SQL:INT64 not null,
   event_timestamp $SQL:INT64 not null,
   mac_address varchar(16) not null,
   ip_address varchar(48) null,
   node_id integer not null,
   switch_id integer not null,
   interface_id integer not null,
   vlan_id integer not null,
   event_type integer not null,
   old_switch_id integer not null,
   old_interface_id integer not null,
   PRIMARY KEY(record_id)
);
CREATE INDEX idx_conn_history_mac ON connection_history(mac_address);
CREATE INDEX idx_conn_history_timestamp ON connection_history(event_timestamp);
CREATE INDEX idx_conn_history_switch ON connection_history(switch_id);
CREATE INDEX idx_conn_history_node ON connection_history(node_id);

CREATE TABLE network_maps (
   id integer not null,
   map_type integer not null,
   layout integer not null,
   radius integer not null,
   background varchar(36) null,
   bg_latitude $SQL:DOUBLE not null,
   bg_longitude $SQL:DOUBLE not null,
   bg_zoom integer not null,
   link_color integer not null,
   link_color_source integer not null,
   link_routing integer not null,
   link_width integer not null,
   link_style integer not null,
   bg_color integer not null,
   object_display_mode integer not null,
   filter $SQL:TEXT null,
   link_styling_script $SQL:TEXT null,
   width integer not null,
   height integer not null,
   display_priority integer not null,
   canvas_type integer not null,
   initial_view_mode integer not null,
   link_merge_threshold integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE network_map_elements (
   map_id integer not null,
   element_id integer not null,
   element_type integer not null,
   element_data $SQL:TEXT null,
   flags integer not null,
   PRIMARY KEY(map_id,element_id)
);

CREATE TABLE network_map_links (
   map_id integer not null,
   link_id integer not null,
   element1 integer not null,
   interface1 integer not null,
   element2 integer not null,
   interface2 integer not null,
   link_type integer not null,
   link_name varchar(255) null,
   connector_name1 varchar(255) null,
   connector_name2 varchar(255) null,
   element_data $SQL:TEXT null,
   flags integer not null,
   color_source integer not null,
   color integer not null,
   color_provider varchar(4095) null,
   PRIMARY KEY(map_id,link_id)
);
CREATE INDEX idx_network_map_links_map_id ON network_map_links(map_id);

CREATE TABLE network_map_seed_nodes (
   map_id integer not null,
   seed_node_id integer not null,
   PRIMARY KEY(map_id,seed_node_id)
);

CREATE TABLE network_map_deleted_nodes (
   map_id integer not null,
   object_id integer not null,
   element_index integer not null,
   position_x integer not null,
   position_y integer not null,
   PRIMARY KEY(map_id,element_index)
);
