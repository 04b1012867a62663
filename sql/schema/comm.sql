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
