CREATE TABLE websvc_definitions (
   id integer not null,
   guid varchar(36) not null,
   name varchar(63) not null,
   description varchar(2000) null,
   url varchar(4000) null,
   http_request_method integer not null,
   request_data varchar(4000) null,
   auth_type integer not null,
   login varchar(255) null,
   password $SQL:TEXT null,
   cache_retention_time integer not null,
   request_timeout integer not null,
   flags integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE websvc_headers (
   websvc_id integer not null,
   name varchar(63) not null,
   value varchar(2000) null,
   PRIMARY KEY(websvc_id,name)
);

CREATE TABLE dc_storage_class_migrations (
   id integer not null,
   dci_id integer not null,
   dci_type char(1) not null,
   old_storage_class char(1) not null,
   new_storage_class char(1) not null,
   status char(1) not null,
   create_time integer not null,
   start_time integer not null,
   end_time integer not null,
   last_processed_timestamp $SQL:INT64 not null,
   records_copied integer not null,
   error_message varchar(255) null,
   PRIMARY KEY(id)
);
CREATE INDEX idx_dc_storage_class_migrations_status ON dc_storage_class_migrations(status);
CREATE INDEX idx_dc_storage_class_migrations_dci_id ON dc_storage_class_migrations(dci_id);
