CREATE TABLE object_access_snapshot (
   user_id integer not null,
   object_id integer not null,
   access_rights $SQL:INT64 not null,
   PRIMARY KEY(user_id,object_id)
);
