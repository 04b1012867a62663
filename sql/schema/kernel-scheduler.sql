CREATE TABLE scheduled_tasks (
   id $SQL:INT64 not null,
   taskid varchar(255) null,
   schedule varchar(127) null,
   params varchar(2047) null,
   execution_time $SQL:INT64 not null,
   last_execution_time $SQL:INT64 not null,
   flags integer not null,
   owner integer not null,
   object_id integer not null,
   comments varchar(255) null,
   task_key varchar(255) null,
   PRIMARY KEY(id)
);
