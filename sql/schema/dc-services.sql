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
