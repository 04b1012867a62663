CREATE TABLE script_library (
   script_id integer not null,
   guid varchar(36) not null,
   script_name varchar(255) not null,
   script_code $SQL:TEXT null,
   PRIMARY KEY(script_id)
);
