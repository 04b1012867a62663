CREATE TABLE users (
   id integer not null,
   guid varchar(36) not null,
   name varchar(63) not null,
   password varchar(127) not null,
   system_access $SQL:INT64 not null,
   flags integer not null,
   full_name varchar(127) null,
   description varchar(255) null,
   grace_logins integer not null,
   auth_method integer not null,
   cert_mapping_method integer not null,
   cert_mapping_data $SQL:TEXT null,
   auth_failures integer not null,
   last_passwd_change integer not null,
   min_passwd_length integer not null,
   disabled_until integer not null,
   last_login integer not null,
   password_history $SQL:TEXT null,
   ldap_dn $SQL:TEXT null,
   ldap_unique_id varchar(64) null,
   created integer not null,
   email varchar(127) null,
   phone_number varchar(63) null,
   ui_access_rules varchar(2000) null,
   tfa_grace_logins integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE user_groups (
   id integer not null,
   guid varchar(36) not null,
   name varchar(63) not null,
   system_access $SQL:INT64 not null,
   flags integer not null,
   description varchar(255) null,
   ldap_dn $SQL:TEXT null,
   ldap_unique_id varchar(64) null,
   created integer not null,
   ui_access_rules varchar(2000) null,
   PRIMARY KEY(id)
);

CREATE TABLE user_group_members (
   group_id integer not null,
   user_id integer not null,
   PRIMARY KEY(group_id,user_id)
);

CREATE INDEX idx_user_group_members_user_id ON user_group_members(user_id);

CREATE TABLE userdb_custom_attributes (
   object_id integer not null,
   attr_name varchar(127) not null,
   attr_value $SQL:TEXT null,
   PRIMARY KEY(object_id,attr_name)
);

CREATE TABLE user_profiles (
   user_id integer not null,
   var_name varchar(127) not null,
   var_value $SQL:TEXT null,
   PRIMARY KEY(user_id,var_name)
);

CREATE TABLE two_factor_auth_bindings (
   user_id integer not null,
   name varchar(63) not null,
   configuration $SQL:TEXT null,
   PRIMARY KEY(user_id,name)
);

CREATE TABLE two_factor_auth_methods (
   name varchar(63) not null,
   driver varchar(63) null,
   description varchar(255) null,
   configuration $SQL:TEXT null,
   PRIMARY KEY(name)
);

CREATE TABLE trusted_devices (
   id integer not null,
   user_id integer not null,
   token_hash char(64) not null,
   description varchar(255) null,
   creation_time integer not null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_trusted_devices_user_id ON trusted_devices(user_id);

INSERT INTO users (id,guid,name,password,system_access,flags,full_name,description,grace_logins,auth_method,cert_mapping_method,cert_mapping_data,auth_failures,last_passwd_change,min_passwd_length,disabled_until,last_login,password_history,created,tfa_grace_logins)
   VALUES (0,'00000000-0000-0000-0000-000000000000','system','$$',2305843009213693951,8,'','Built-in system account',5,0,2,'',0,0,-1,0,0,'',0,5);
INSERT INTO users (id,guid,name,password,system_access,flags,full_name,description,grace_logins,auth_method,cert_mapping_method,cert_mapping_data,auth_failures,last_passwd_change,min_passwd_length,disabled_until,last_login,password_history,created,tfa_grace_logins)
   VALUES (1,'00000000-0000-0000-0000-000000000000','admin','$$',0,8,'','Built-in administrator account',5,0,2,'',0,0,-1,0,0,'',0,5);
INSERT INTO users (id,guid,name,password,system_access,flags,full_name,description,grace_logins,auth_method,cert_mapping_method,cert_mapping_data,auth_failures,last_passwd_change,min_passwd_length,disabled_until,last_login,password_history,created,tfa_grace_logins)
   VALUES (2,'00000000-0000-0000-0000-000000000000','anonymous','$$',0,1104,'','Anonymous account',5,0,0,'',0,0,0,0,0,'',0,5);

INSERT INTO user_groups (id,guid,name,system_access,flags,description,created)
   VALUES (1073741824,'00000000-0000-0000-0000-000000000000','Everyone',274877906960,0,'Built-in everyone group',0);
INSERT INTO user_groups (id,guid,name,system_access,flags,description,created)
   VALUES (1073741825,'00000000-0000-0000-0000-000000000000','Admins',2305843009213693951,0,'Built-in administrators group',0);

INSERT INTO user_group_members (group_id,user_id) VALUES (1073741825,1);

CREATE TABLE auth_tokens (
   id integer not null,
   user_id integer not null,
   issuing_time integer not null,
   expiration_time integer not null,
   description varchar(127) null,
   token_data char(64) not null,
   PRIMARY KEY(id)
);
CREATE INDEX idx_auth_tokens_user_id ON auth_tokens(user_id);

CREATE TABLE audit_log (
   record_id integer not null,
   timestamp $SQL:INT64 not null,
   subsystem varchar(32) not null,
   success integer not null,
   user_id integer not null,
   workstation varchar(63) not null,
   session_id integer not null,
   object_id integer not null,
   message $SQL:TEXT null,
   old_value $SQL:TEXT null,
   new_value $SQL:TEXT null,
   value_type char(1) null,
   hmac varchar(64) null,
   PRIMARY KEY(record_id)
);

CREATE INDEX idx_audit_log_timestamp ON audit_log(timestamp);
