CREATE TABLE port_layouts (
   device_oid varchar(255) not null,
   numbering_scheme integer not null,
   row_count integer not null,
   layout_data $SQL:TEXT null,
   PRIMARY KEY(device_oid)
);
