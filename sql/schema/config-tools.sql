CREATE TABLE geo_areas (
   id integer not null,
   name varchar(127) not null,
   comments $SQL:TEXT null,
   configuration $SQL:TEXT null,
   PRIMARY KEY(id)
);
