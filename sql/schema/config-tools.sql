CREATE TABLE geo_areas (
   id integer not null,
   name varchar(127) not null,
   comments $SQL:TEXT null,
   configuration $SQL:TEXT null,
   PRIMARY KEY(id)
);

CREATE TABLE netconf_queries (
   id integer not null,
   guid varchar(36) not null,
   name varchar(63) null,
   description varchar(255) null,
   datastore integer not null,
   filter_type integer not null,
   filter $SQL:TEXT null,
   cache_retention_time integer not null,
   request_timeout integer not null,
   flags integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE mapping_tables (
   id integer not null,
   name varchar(63) null,
   flags integer not null,
   description $SQL:TEXT null,
   guid varchar(36) not null,
   PRIMARY KEY(id)
);

CREATE TABLE mapping_data (
   table_id integer not null,
   md_key varchar(63) not null,
   md_value varchar(4000) null,
   description $SQL:TEXT null,
   PRIMARY KEY(table_id,md_key)
);

CREATE TABLE object_tools (
   tool_id integer not null,
   guid varchar(36) not null,
   tool_name varchar(255) null,
   tool_type integer not null,
   tool_data $SQL:TEXT null,
   description varchar(255) null,
   flags integer not null,
   tool_filter $SQL:TEXT null,
   confirmation_text varchar(255) null,
   command_name varchar(255) null,
   command_short_name varchar(31) null,
   icon varchar(36) null,
   remote_port integer not null,
   remote_host varchar(255) null,
   applicable_classes integer not null,
   PRIMARY KEY(tool_id)
);

CREATE TABLE object_tools_acl (
   tool_id integer not null,
   user_id integer not null,
   PRIMARY KEY(tool_id,user_id)
);

CREATE TABLE object_tools_table_columns (
   tool_id integer not null,
   col_number integer not null,
   col_name varchar(255) null,
   col_oid varchar(255) null,
   col_format integer not null,
   col_substr integer not null,
   PRIMARY KEY(tool_id,col_number)
);

CREATE TABLE localized_strings (
   entity_class varchar(32) not null,
   entity_id integer not null,
   field_tag varchar(32) not null,
   language varchar(8) not null,
   value $SQL:TEXT not null,
   PRIMARY KEY(entity_class,entity_id,field_tag,language)
);
CREATE INDEX idx_localized_strings_entity ON localized_strings(entity_class,entity_id);

CREATE TABLE user_agent_notifications (
   id integer not null,
   message varchar(1023) null,
   objects varchar(1023) not null,
   start_time $SQL:INT64 not null,
   end_time $SQL:INT64 not null,
   recall char(1) not null,
   on_startup char(1) not null,
   creation_time $SQL:INT64 not null,
   created_by integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE maintenance_journal (
   record_id integer not null,
   object_id integer not null,
   author integer not null,
   last_edited_by integer not null,
   description $SQL:TEXT null,
   creation_time $SQL:INT64 not null,
   modification_time $SQL:INT64 not null,
   PRIMARY KEY(record_id)
);

CREATE INDEX idx_maintjrn_creation_time ON maintenance_journal(creation_time);
CREATE INDEX idx_maintjrn_object_id ON maintenance_journal(object_id);

CREATE TABLE kpi_methods (
   id integer not null,
   method_id varchar(63) not null,
   version varchar(31) not null,
   engine varchar(63) not null,
   display_name varchar(255) not null,
   tier char(1) not null,
   coverage_level $SQL:DOUBLE not null,
   registered_at $SQL:INT64 not null,
   PRIMARY KEY(id),
   UNIQUE(method_id,version)
);

CREATE TABLE graphs (
   graph_id integer not null,
   owner_id integer not null,
   flags integer not null,
   name varchar(255) not null,
   config $SQL:TEXT null,
   filters $SQL:TEXT null,
   PRIMARY KEY(graph_id)
);

CREATE TABLE graph_acl (
   graph_id integer not null,
   user_id integer not null,
   user_rights integer not null
);

CREATE INDEX idx_graph_acl_graph_id ON graph_acl(graph_id);

CREATE TABLE config_repositories (
   id integer not null,
   url varchar(1023) null,
   auth_token $SQL:TEXT null,
   description varchar(1023) null,
   PRIMARY KEY(id)
);
