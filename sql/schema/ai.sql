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
   pending char(1) not null,
   PRIMARY KEY(id)
);

CREATE TABLE ai_tasks (
   id integer not null,
   description varchar(255) null,
   prompt $SQL:TEXT null,
   memento $SQL:TEXT null,
   last_execution_time integer not null,
   next_execution_time integer not null,
   iteration integer not null,
   user_id integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE ai_task_execution_log (
   record_id $SQL:INT64 not null,
   execution_timestamp integer not null,
   task_id integer not null,
   task_description varchar(255) null,
   user_id integer not null,
   status char(1) not null,
   iteration integer not null,
   explanation $SQL:TEXT null,
   PRIMARY KEY(record_id)
);

CREATE TABLE ai_messages (
   id integer not null,
   message_guid varchar(36) not null,
   message_type integer not null,
   creation_time integer not null,
   expiration_time integer not null,
   source_task_id integer not null,
   source_task_type varchar(63) null,
   related_object_id integer not null,
   title varchar(255) null,
   message_text $SQL:TEXT null,
   spawn_task_data $SQL:TEXT null,
   status integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE ai_message_recipients (
   message_id integer not null,
   user_id integer not null,
   is_initiator char(1) not null,
   read_time integer not null,
   PRIMARY KEY(message_id,user_id)
);
