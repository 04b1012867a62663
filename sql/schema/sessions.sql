CREATE TABLE agent_configs (
   config_id integer not null,
   config_name varchar(255) null,
   config_file $SQL:TEXT null,
   config_filter $SQL:TEXT null,
   sequence_number integer not null,
   PRIMARY KEY(config_id)
);
