CREATE TABLE object_properties (
   object_id integer not null,
   guid varchar(36) not null,
   name varchar(63) not null,
   status integer not null,
   is_deleted integer not null,
   is_hidden integer not null,
   inherit_access_rights integer not null,
   last_modified $SQL:INT64 not null,
   status_calc_alg integer not null,
   status_prop_alg integer not null,
   status_fixed_val integer not null,
   status_shift integer not null,
   status_translation varchar(8) not null,
   status_single_threshold integer not null,
   status_thresholds varchar(8) not null,
   comments $SQL:TEXT null,
   comments_source $SQL:TEXT null,
   location_type integer not null,
   latitude varchar(31) null,
   longitude varchar(31) null,
   location_accuracy integer not null,
   location_timestamp $SQL:INT64 not null,
   map_image varchar(36) null,
   drilldown_object_id integer not null,
   country varchar(63) null,
   region varchar(63) null,
   city varchar(63) null,
   district varchar(63) null,
   street_address varchar(255) null,
   postcode varchar(31) null,
   maint_event_id $SQL:INT64 not null,
   state_before_maint $SQL:INT64 not null,
   maint_initiator integer not null,
   state $SQL:INT64 not null,
   flags $SQL:INT64 not null,
   creation_time $SQL:INT64 not null,
   alias varchar(255) null,
   name_on_map varchar(63) null,
   category integer not null,
   asset_id integer not null,
   ai_hint varchar(2000) null,
   PRIMARY KEY(object_id)
);

CREATE TABLE object_custom_attributes (
   object_id integer not null,
   attr_name varchar(127) not null,
   attr_value $SQL:TEXT null,
   flags integer not null,
   PRIMARY KEY(object_id,attr_name)
);

CREATE INDEX idx_object_custom_attributes_name ON object_custom_attributes(attr_name);

CREATE TABLE acl (
   object_id integer not null,
   user_id integer not null,
   access_rights $SQL:INT64 not null,
   PRIMARY KEY(object_id,user_id)
);

INSERT INTO acl (object_id,user_id,access_rights) VALUES (1,1073741825,3944218623);
INSERT INTO acl (object_id,user_id,access_rights) VALUES (2,1073741825,3944218623);
INSERT INTO acl (object_id,user_id,access_rights) VALUES (3,1073741825,3944218623);
INSERT INTO acl (object_id,user_id,access_rights) VALUES (5,1073741825,3944218623);
INSERT INTO acl (object_id,user_id,access_rights) VALUES (6,1073741825,3944218623);
INSERT INTO acl (object_id,user_id,access_rights) VALUES (7,1073741825,3944218623);
INSERT INTO acl (object_id,user_id,access_rights) VALUES (9,1073741825,3944218623);

CREATE TABLE trusted_objects (
   object_id integer not null,
   trusted_object_id integer not null,
   PRIMARY KEY(object_id,trusted_object_id)
);

CREATE TABLE dashboard_associations (
   object_id integer not null,
   dashboard_id integer not null,
   PRIMARY KEY(object_id,dashboard_id)
);

CREATE TABLE object_urls (
   object_id integer not null,
   url_id integer not null,
   url varchar(2000) null,
   description varchar(2000) null,
   PRIMARY KEY(object_id,url_id)
);

CREATE TABLE responsible_users (
   object_id integer not null,
   user_id integer not null,
   tag varchar(31) null,
   PRIMARY KEY(object_id,user_id)
);

CREATE TABLE port_stop_list (
   object_id integer not null,
   id integer not null,
   port integer not null,
   protocol char(1) not null,
   PRIMARY KEY(object_id,id)
);
CREATE INDEX idx_psl_object ON port_stop_list(object_id);
INSERT INTO metadata (var_name,var_value) VALUES ('LocationHistory','CREATE TABLE gps_history_%u (latitude varchar(20), longitude varchar(20), accuracy integer not null, start_timestamp bigint not null, end_timestamp bigint not null, PRIMARY KEY(start_timestamp))');

CREATE TABLE object_categories (
   id integer not null,
   name varchar(63) not null,
   icon varchar(36) null,
   map_image varchar(36) null,
   PRIMARY KEY(id)
);

CREATE TABLE object_queries (
   id integer not null,
   guid varchar(36) not null,
   name varchar(63) not null,
   description varchar(255) null,
   script $SQL:TEXT null,
   PRIMARY KEY(id)
);

CREATE TABLE input_fields (
   category char(1) not null,
   owner_id integer not null,
   name varchar(31) not null,
   input_type char(1) not null,
   display_name varchar(127) null,
   flags integer not null,
   sequence_num integer not null,
   default_value varchar(255) null,
   PRIMARY KEY(category,owner_id,name)
);
