CREATE TABLE script_library (
   script_id integer not null,
   guid varchar(36) not null,
   script_name varchar(255) not null,
   script_code $SQL:TEXT null,
   PRIMARY KEY(script_id)
);

CREATE TABLE persistent_storage (
   entry_key varchar(127) not null,
   value $SQL:TEXT null,
   PRIMARY KEY(entry_key)
);
