CREATE TABLE node_snmp_agents (
   node_id integer not null,
   name varchar(63) not null,
   ip_addr varchar(48) null,
   port integer not null,
   snmp_version integer not null,
   auth_name varchar(255) null,
   auth_password $SQL:TEXT null,
   priv_password $SQL:TEXT null,
   usm_methods integer not null,
   context_name varchar(255) null,
   PRIMARY KEY(node_id,name)
);
