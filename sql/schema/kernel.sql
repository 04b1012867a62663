CREATE TABLE metadata (
   var_name varchar(127) not null,
   var_value varchar(255) not null,
   PRIMARY KEY(var_name)
);

INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersion','700');
INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersionMajor','70');
INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersionMinor','66');
INSERT INTO metadata (var_name,var_value) VALUES ('Syntax',$SQL:SYNTAX);

CREATE TABLE config (
   var_name varchar(63) not null,
   var_value varchar(2000) null,
   default_value varchar(2000) null,
   is_visible integer not null default 1,
   need_server_restart integer not null default 0,
   is_public char(1) not null default 'N',
   data_type char(1) not null default 'S',
   description varchar(255) null,
   units varchar(36) null,
   PRIMARY KEY(var_name)
);

CREATE TABLE config_clob (
   var_name varchar(63) not null,
   var_value $SQL:TEXT null,
   PRIMARY KEY(var_name)
);

CREATE TABLE config_values (
   var_name varchar(63) not null,
   var_value varchar(15) not null,
   var_description varchar(255) null,
   PRIMARY KEY(var_name,var_value)
);

CREATE TABLE ha_lease (
   lease_id integer not null,
   format_version integer not null,
   term $SQL:INT64 not null,
   holder_guid varchar(36) null,
   holder_incarnation $SQL:INT64 not null,
   holder_name varchar(63) null,
   holder_address varchar(255) null,
   acquired_at $SQL:INT64 not null,
   expires_at $SQL:INT64 not null,
   PRIMARY KEY(lease_id)
);
INSERT INTO ha_lease (lease_id,format_version,term,holder_guid,holder_incarnation,holder_name,holder_address,acquired_at,expires_at) VALUES (1,1,0,NULL,0,NULL,'',0,0);

CREATE TABLE ha_change_journal (
   seq $SQL:INT64 not null,
   entity_type char(1) not null,
   change_type char(1) not null,
   entity_id integer not null,
   entity_class integer not null,
   created_at $SQL:INT64 not null,
   PRIMARY KEY(seq)
);
CREATE INDEX idx_ha_change_journal_created ON ha_change_journal(created_at);

CREATE TABLE ha_sync_state (
   node_guid varchar(36) not null,
   applied_seq $SQL:INT64 not null,
   updated_at $SQL:INT64 not null,
   PRIMARY KEY(node_guid)
);

INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES ('DBLockStatus','UNLOCKED',0,1);
INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES ('DBLockFlag','0',0,1);
INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES ('DBLockInfo','',0,0);
INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES ('DBLockPID','0',0,0);

INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Agent.CommandTimeout','4000','4000',1,0,'N','I','Time to wait for an agent''s reply to a command');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Agent.ConnectionRetries','0','0',1,0,'N','I','Attempts to connect to an agent');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Agent.ConnectionTimeout','5000','5000',1,0,'N','I','Time to wait for an agent connection');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Agent.RestartWaitTime','0','0',1,0,'N','I','Time to wait after an agent restart before polling the node again');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Agent.UploadBandwidthLimit','0','0',1,0,'N','I','Bandwidth limit for file and package uploads to agents');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Client.FirstPacketTimeout','2000','2000',1,0,'N','I','Time to wait for the first packet of a new client connection');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Client.KeepAliveInterval','60','60',1,1,'N','I','Interval in seconds of the keep-alive messages to logged-in clients (at most 300)');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Client.ListenerPort','4701','4701',1,1,'N','I','TCP port of the client listener');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Client.LoginTimeout','120','120',1,1,'N','I','Time in seconds a client connection may stay without logging in');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('ClientConnector.MaxSessionsPerPoller','63','63',1,1,'N','I','Sessions per socket poller thread, one more than each serves (at most 63)');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Client.MaxPostedBytes','67108864','67108864',1,0,'N','I','Bytes a client session may have queued for sending before it is disconnected');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Client.MaxPreLoginSessionsPerAddress','16','16',1,1,'N','I','Client connections from one address that may wait at once without logging in (0 for no limit)');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Client.PreLoginSessionShare','75','75',1,1,'N','I','Percentage of MaxClientSessions that client connections not logged in yet may hold (at most 100, at least one session)');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('DBWriter.MaxTransactionAge','1000','1000',1,1,'N','I','Age in milliseconds at which the data writers commit a transaction however few values it holds, and so the most of accepted values a crash can lose');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('DataCollection.DefaultDCIPollingInterval','60','60',1,0,'N','I','Default polling interval of data collection items');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('DataCollection.DefaultDCIRetentionTime','30','30',1,0,'N','I','Default retention time of collected values');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('DataCollection.InstancePollingInterval','600','600',1,0,'N','I','Interval of instance discovery polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('DataCollection.InstanceRetentionTime','7','7',1,0,'N','I','Retention time of instances that are no longer discovered');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('ICMP.PingSize','46','46',1,0,'N','I','Size of ICMP ping packets (28 to 8192)');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('ICMP.PingTimeout','1500','1500',1,0,'N','I','Time to wait for an ICMP ping reply');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('ICMP.PollingInterval','60','60',1,0,'N','I','Interval of ICMP polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('ICMP.StatisticPeriod','60','60',1,0,'N','I','Number of polls that ICMP statistics are computed over');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('NetworkDiscovery.PassiveDiscovery.Interval','900','900',1,0,'N','I','Interval of passive discovery polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Objects.AutobindPollingInterval','3600','3600',1,0,'N','I','Interval of automatic binding polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Objects.Conditions.PollingInterval','60','60',1,0,'N','I','Interval of condition polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Objects.ConfigurationPollingInterval','3600','3600',1,0,'N','I','Interval of configuration polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Objects.NetworkMaps.UpdateInterval','60','60',1,0,'N','I','Interval of network map updates');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Objects.Nodes.ResolveDNSToIPOnStatusPoll','0','0',1,0,'N','I','Resolve node names to addresses on status polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Objects.Nodes.ResolveDNSToIPOnStatusPoll.Interval','1','1',1,0,'N','I','Resolve node names on every n-th status poll');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Objects.StatusPollingInterval','60','60',1,0,'N','I','Interval of status polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.AllowedVersions','7','7',1,0,'N','I','SNMP versions the built-in SNMP agent answers (bit 1 version 1, bit 2 version 2c, bit 4 version 3)');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.CommunityString','derode','derode',1,0,'N','S','Community of the built-in SNMP agent for versions 1 and 2c');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.Enable','0','0',1,1,'N','I','Start the built-in SNMP agent');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.ListenerPort','161','161',1,1,'N','I','UDP port of the built-in SNMP agent');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.V3.AuthenticationMethod','0','0',1,0,'N','I','SNMPv3 authentication method of the user of the built-in SNMP agent (0 none, 1 MD5, 2 SHA-1, 3 SHA-224, 4 SHA-256, 5 SHA-384, 6 SHA-512)');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.V3.AuthenticationPassword','','',1,0,'N','S','SNMPv3 authentication password of the user of the built-in SNMP agent');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.V3.EncryptionMethod','0','0',1,0,'N','I','SNMPv3 encryption method of the user of the built-in SNMP agent (0 none, 1 DES, 2 AES-128, 3 AES-192, 4 AES-256)');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.V3.EncryptionPassword','','',1,0,'N','S','SNMPv3 encryption password of the user of the built-in SNMP agent');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Agent.V3.UserName','orvane','orvane',1,0,'N','S','SNMPv3 user of the built-in SNMP agent');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.DefaultCommunity','derode','derode',1,0,'N','S','SNMP community new nodes are given when none is known');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.MinVersion','0','0',1,0,'N','I','Lowest SNMP version used with nodes');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Traps.RateLimit.Threshold','0','0',1,0,'N','I','Threshold of SNMP trap rate limiting');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('SNMP.Traps.RateLimit.Duration','15','15',1,0,'N','I','Duration of SNMP trap rate limiting');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Syslog.TLS.MaxSessions','256','256',1,1,'N','I','Highest number of syslog TLS connections at a time');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Topology.PollingInterval','1800','1800',1,0,'N','I','Interval of topology polls');
INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) VALUES ('Topology.RoutingTable.UpdateInterval','300','300',1,0,'N','I','Interval of routing table polls');
