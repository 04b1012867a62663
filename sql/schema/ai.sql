CREATE TABLE chat_bots (
   name varchar(63) not null,
   driver_name varchar(63) not null,
   description varchar(255) null,
   configuration $SQL:TEXT null,
   idle_timeout integer not null,
   provider_slot varchar(31) null,
   PRIMARY KEY(name)
);

CREATE TABLE chat_bot_users (
   channel_name varchar(63) not null,
   peer_id varchar(127) not null,
   user_id integer not null,
   PRIMARY KEY(channel_name,peer_id)
);

CREATE TABLE ai_disabled_items (
   item_type char(1) not null,
   item_name varchar(127) not null,
   PRIMARY KEY(item_type,item_name)
);

CREATE TABLE ai_memory (
   id integer not null,
   scope_type char(1) not null,
   scope_id integer not null,
   title varchar(255) null,
   content $SQL:TEXT null,
   created_by char(1) not null,
   source_user_id integer not null,
   source_type char(1) not null,
   source_id integer not null,
   created_at integer not null,
   updated_at integer not null,
   locked char(1) not null,
   PRIMARY KEY(id)
);
