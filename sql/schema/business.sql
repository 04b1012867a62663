CREATE TABLE business_services (
   id integer not null,
   prototype_id integer not null,
   instance varchar(1023) null,
   object_status_threshold integer not null,
   dci_status_threshold integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE business_service_prototypes (
   id integer not null,
   instance_method integer not null,
   instance_data varchar(1023) null,
   instance_source integer not null,
   instance_filter $SQL:TEXT null,
   object_status_threshold integer not null,
   dci_status_threshold integer not null,
   PRIMARY KEY(id)
);

CREATE TABLE business_service_checks (
   id integer not null,
   service_id integer not null,
   prototype_service_id integer not null,
   prototype_check_id integer not null,
   type integer not null,
   description varchar(1023) null,
   related_object integer not null,
   related_dci integer not null,
   status_threshold integer not null,
   content $SQL:TEXT null,
   status integer not null,
   current_ticket integer not null,
   failure_reason varchar(255) null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_business_service_checks_service ON business_service_checks(service_id);

CREATE TABLE business_service_tickets (
   ticket_id integer not null,
   original_ticket_id integer not null,
   original_service_id integer not null,
   check_id integer not null,
   check_description varchar(1023) null,
   service_id integer not null,
   create_timestamp $SQL:INT64 not null,
   close_timestamp $SQL:INT64 not null,
   reason varchar(255) null,
   PRIMARY KEY(ticket_id)
);

CREATE INDEX idx_business_service_tickets_service ON business_service_tickets(service_id);

CREATE TABLE business_service_downtime (
   record_id integer not null,
   service_id integer not null,
   from_timestamp $SQL:INT64 not null,
   to_timestamp $SQL:INT64 not null,
   PRIMARY KEY(record_id)
);

CREATE INDEX idx_business_service_downtime_service ON business_service_downtime(service_id);

CREATE TABLE traffic_observers (
   id integer not null,
   connector_name varchar(63) null,
   credentials $SQL:TEXT null,
   zone_uin integer not null,
   node_id integer not null,
   removal_policy integer not null,
   grace_period integer not null,
   sync_config $SQL:TEXT null,
   last_discovery_status integer not null,
   last_discovery_time integer not null,
   last_discovery_msg varchar(255) null,
   PRIMARY KEY(id)
);
