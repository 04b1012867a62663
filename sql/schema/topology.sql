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
   event_timestamp integer not null,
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
CREATE INDEX idx_connection_history_mac_address ON connection_history(mac_address);
CREATE INDEX idx_connection_history_event_timestamp ON connection_history(event_timestamp);
CREATE INDEX idx_connection_history_switch_id ON connection_history(switch_id);
CREATE INDEX idx_connection_history_node_id ON connection_history(node_id);
