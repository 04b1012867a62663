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
