CREATE TABLE otlp_matching_rules (
   id integer not null,
   sequence_number integer not null,
   otel_attribute varchar(255) not null,
   regex_transform varchar(255) null,
   node_property integer not null,
   custom_attr_name varchar(127) null,
   PRIMARY KEY(id)
);
