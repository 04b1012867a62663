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
   title varchar(127) not null,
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
CREATE INDEX idx_ai_memory_scope ON ai_memory(scope_type,scope_id);

CREATE TABLE ai_saved_prompts (
   id integer not null,
   user_id integer not null,
   name varchar(255) not null,
   description varchar(2000) null,
   prompt_text $SQL:TEXT not null,
   PRIMARY KEY(id)
);
CREATE INDEX idx_ai_saved_prompts_user ON ai_saved_prompts(user_id);

CREATE TABLE ai_tasks (
   id integer not null,
   description varchar(255) null,
   prompt $SQL:TEXT null,
   memento $SQL:TEXT null,
   last_execution_time $SQL:INT64 not null,
   next_execution_time $SQL:INT64 not null,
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
CREATE INDEX idx_ai_task_exec_log_timestamp ON ai_task_execution_log(execution_timestamp);
CREATE INDEX idx_ai_task_exec_log_asset_id ON ai_task_execution_log(task_id);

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
CREATE INDEX idx_ai_messages_expiration ON ai_messages(expiration_time);

CREATE TABLE ai_message_recipients (
   message_id integer not null,
   user_id integer not null,
   is_initiator char(1) not null,
   read_time integer not null,
   PRIMARY KEY(message_id,user_id)
);
CREATE INDEX idx_ai_msg_recipients_user ON ai_message_recipients(user_id);

CREATE TABLE ai_operator_instances (
   id integer not null,
   name varchar(63) not null,
   description varchar(255) null,
   owner_user_id integer not null,
   enabled char(1) not null,
   scope_filter $SQL:TEXT null,
   model_slot varchar(63) null,
   min_interval integer not null,
   max_interval integer not null,
   daily_token_budget integer not null,
   tokens_used $SQL:INT64 not null,
   usage_day integer not null,
   persona_prompt $SQL:TEXT null,
   current_focus varchar(255) null,
   watch_list $SQL:TEXT null,
   memento $SQL:TEXT null,
   observation_retention_days integer not null,
   observation_max_records integer not null,
   instructions $SQL:TEXT null,
   instructions_locked char(1) not null,
   last_execution_time $SQL:INT64 not null,
   next_execution_time $SQL:INT64 not null,
   iteration integer not null,
   created $SQL:INT64 not null,
   modified $SQL:INT64 not null,
   PRIMARY KEY(id)
);

CREATE TABLE ai_operator_instr_history (
   record_id $SQL:INT64 not null,
   instance_id integer not null,
   iteration integer not null,
   change_timestamp $SQL:INT64 not null,
   previous_text $SQL:TEXT null,
   PRIMARY KEY(record_id)
);
CREATE INDEX idx_ai_op_instr_hist_inst_id ON ai_operator_instr_history(instance_id);

CREATE TABLE ai_operator_checks (
   id integer not null,
   instance_id integer not null,
   name varchar(63) not null,
   description varchar(255) null,
   enabled char(1) not null,
   locked char(1) not null,
   created_by char(1) not null,
   source $SQL:TEXT null,
   check_interval integer not null,
   object_id integer not null,
   check_action char(1) not null,
   cooldown integer not null,
   renotify_interval integer not null,
   last_run $SQL:INT64 not null,
   last_verdict char(1) not null,
   last_fire $SQL:INT64 not null,
   last_payload $SQL:TEXT null,
   consecutive_errors integer not null,
   run_count integer not null,
   created $SQL:INT64 not null,
   modified $SQL:INT64 not null,
   PRIMARY KEY(id)
);
CREATE INDEX idx_ai_op_checks_instance_id ON ai_operator_checks(instance_id);

CREATE TABLE ai_operator_observations (
   id $SQL:INT64 not null,
   observation_timestamp integer not null,
   instance_id integer not null,
   severity integer not null,
   title varchar(255) null,
   body $SQL:TEXT null,
   object_id integer not null,
   refs $SQL:TEXT null,
   state char(1) not null,
   PRIMARY KEY(id)
);
CREATE INDEX idx_ai_op_obs_timestamp ON ai_operator_observations(observation_timestamp);
CREATE INDEX idx_ai_op_obs_instance_id ON ai_operator_observations(instance_id);
CREATE INDEX idx_ai_op_obs_object_id ON ai_operator_observations(object_id);

CREATE TABLE ai_operator_execution_log (
   record_id $SQL:INT64 not null,
   execution_timestamp integer not null,
   instance_id integer not null,
   instance_name varchar(63) null,
   status char(1) not null,
   iteration integer not null,
   duration_ms integer not null,
   input_tokens integer not null,
   output_tokens integer not null,
   explanation $SQL:TEXT null,
   PRIMARY KEY(record_id)
);
CREATE INDEX idx_ai_op_exec_log_timestamp ON ai_operator_execution_log(execution_timestamp);
CREATE INDEX idx_ai_op_exec_log_instance_id ON ai_operator_execution_log(instance_id);
