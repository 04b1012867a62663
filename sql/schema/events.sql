CREATE TABLE event_cfg (
   event_code integer not null,
   event_name varchar(63) not null,
   severity integer not null,
   flags integer not null,
   message $SQL:TEXT null,
   description $SQL:TEXT null,
   tags varchar(2000) null,
   guid varchar(36) not null,
   PRIMARY KEY(event_code)
);

CREATE UNIQUE INDEX idx_event_cfg_name ON event_cfg(event_name);

INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (1,'SYS_NODE_ADDED',0,1,'Node added','aa69a1e2-b32f-42f2-ae43-7344a796b287');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (2,'SYS_SUBNET_ADDED',0,1,'Subnet added','b796856d-be8c-489b-a530-fddfa3a743d1');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (3,'SYS_IF_ADDED',0,1,'If added','1bb91e75-5e5a-472f-bd32-7bd794a8609d');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (4,'SYS_IF_UP',0,1,'If up','65e88223-7124-4d71-af24-e10c858b4e64');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (5,'SYS_IF_DOWN',3,1,'If down','7e371463-77ed-4704-86f2-da1870dc1b9c');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (6,'SYS_NODE_NORMAL',0,1,'Node normal','cc0c6c30-4651-40b1-bca5-e97c6eeed536');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (7,'SYS_NODE_WARNING',1,1,'Node warning','ab1957c1-1cf8-4aa1-87ae-f4f77c5cc4a9');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (8,'SYS_NODE_MINOR',2,1,'Node minor','fe03a241-0070-46b4-8054-3228d8ab799a');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (9,'SYS_NODE_MAJOR',3,1,'Node major','3c9c1842-5d76-4cb4-81fa-5978741e36c3');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (10,'SYS_NODE_CRITICAL',4,1,'Node critical','22c070a8-ba34-4641-96e8-73d5a0b575d9');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (11,'SYS_NODE_UNKNOWN',1,1,'Node unknown','bd09e47f-df2b-478e-adaa-c59079a80c32');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (12,'SYS_NODE_UNMANAGED',0,1,'Node unmanaged','f2e59b07-69e3-4638-b9e8-956234cba534');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (13,'SYS_NODE_CAPABILITIES_CHANGED',3,1,'Node capabilities changed','92ff6fb4-8755-45ea-a5ce-3afa08271481');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (14,'SYS_SNMP_UNREACHABLE',3,1,'Snmp unreachable','8e8e3e7b-b81b-4bf3-bfaf-43bd627ba851');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (15,'SYS_AGENT_UNREACHABLE',3,1,'Agent unreachable','e21e129d-0c59-4ad5-93d0-c69edaa61ada');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (16,'SYS_IF_DELETED',1,1,'If deleted','a072956e-6508-41dc-bece-793a6b5dddc9');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (17,'SYS_THRESHOLD_REACHED',0,1,'Threshold reached','b31e8cda-7095-47e4-bdf3-54d3d1d3ee16');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (18,'SYS_THRESHOLD_REARMED',0,1,'Threshold rearmed','063a237d-b528-462e-a01d-bba8e748fa85');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (19,'SYS_SUBNET_DELETED',1,1,'Subnet deleted','692d92a1-f16c-40c1-9e9d-2333e55f4dc4');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (20,'SYS_THREAD_HANG',3,1,'Thread hang','e9c25491-0502-4b81-b9d3-dff597f2412b');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (21,'SYS_THREAD_RUNNING',0,1,'Thread running','60ad6c82-a215-4fd8-b34d-f77b5dcbd71a');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (22,'SYS_NOTIFICATION_FAILURE',3,1,'Notification failure','7e077fc3-61ce-4dcd-bb64-cad71398244b');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (23,'SYS_IF_MAC_CHANGED',3,1,'If mac changed','ce8fddc8-2336-4d6d-acf0-99cdbc959455');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (24,'SYS_IF_INVALID_NETMASK',0,1,'If invalid netmask','13eabe7f-f3bf-462b-b53d-d0b535a5de17');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (25,'SYS_SERVICE_DOWN',3,1,'Service down','33a19df6-4b8a-4a58-af48-fbbf549824ab');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (26,'SYS_SERVICE_UP',0,1,'Service up','430b0698-7219-47d6-9266-b5ba4238b8a8');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (27,'SYS_SERVICE_UNKNOWN',1,1,'Service unknown','190b3648-69a7-4d39-99fa-05f01d0a4e39');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (28,'SYS_NODE_DOWN',3,1,'Node down','df5245b3-872a-4f83-8ed8-3518d50f89d0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (29,'SYS_NODE_UP',0,1,'Node up','c0b89d37-b60e-4cca-8725-0e55ce49504e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (30,'SYS_ALL_THRESHOLDS_REARMED',0,1,'All thresholds rearmed','3bb9f913-e77a-42a8-8b7c-c2be639b933d');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (31,'SYS_SNMP_OK',0,1,'Snmp ok','40b2d25c-ace7-4e3f-b4d4-a19c52a8a82b');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (32,'SYS_AGENT_OK',0,1,'Agent ok','34bd0d62-e877-4f16-aae4-8557db582537');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (33,'SYS_SCRIPT_ERROR',3,1,'Script error','bf7affc2-6c65-4ed5-97f7-6547746ba0e0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (34,'SYS_CONDITION_ACTIVATED',0,1,'Condition activated','d75a9ae6-89f3-4178-894f-bc858faa21b0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (35,'SYS_CONDITION_DEACTIVATED',0,1,'Condition deactivated','d81381ff-41a8-4454-a0b6-17af919d8236');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (36,'SYS_DB_CONNECTION_LOST',3,1,'Db connection lost','6a17ad3e-bb36-43ae-93ab-08b19eb75522');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (37,'SYS_DB_CONNECTION_RESTORED',0,1,'Db connection restored','464eabe0-a152-4314-a9e0-144d867505ea');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (38,'SYS_CLUSTER_RESOURCE_MOVED',0,1,'Cluster resource moved','b0bcec3c-68d9-46f9-9d46-fc50974a22da');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (39,'SYS_CLUSTER_RESOURCE_DOWN',3,1,'Cluster resource down','5604dd34-58d8-4b97-8733-39ffdc23bf92');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (40,'SYS_CLUSTER_RESOURCE_UP',0,1,'Cluster resource up','c45280e4-90e2-4671-b2b5-a6c523749508');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (41,'SYS_CLUSTER_DOWN',3,1,'Cluster down','cf08d91b-c177-47bc-8f09-9afe18ac8461');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (42,'SYS_CLUSTER_UP',0,1,'Cluster up','d3b4d027-ff42-4930-ae21-847358847cd5');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (43,'SYS_ALARM_TIMEOUT',0,1,'Alarm timeout','ee359949-866a-45cb-8904-2d9404d89ea4');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (45,'SYS_IF_UNKNOWN',1,1,'If unknown','e61107c2-cc50-4b1b-9b76-36285eb8686e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (46,'SYS_IF_DISABLED',1,1,'If disabled','de1ba031-0b9f-420d-b099-aa4eb48d457e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (47,'SYS_IF_TESTING',0,1,'If testing','4ba8a22b-3a05-4192-a64e-d5aab735f939');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (48,'SYS_EVENT_STORM_DETECTED',3,1,'Event storm detected','dd37066c-b890-444c-83db-50664dc37e76');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (49,'SYS_EVENT_STORM_ENDED',0,1,'Event storm ended','5acd37b9-eef2-48e8-b93c-4c1adc4decf0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (50,'SYS_NETWORK_CONNECTION_LOST',3,1,'Network connection lost','82b8f9ef-4a14-42b0-9c95-5093f6f8a3b9');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (51,'SYS_NETWORK_CONNECTION_RESTORED',0,1,'Network connection restored','142ad61b-8b0a-4f0f-a8ab-aad53f5f401e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (52,'SYS_DB_QUERY_FAILED',3,1,'Db query failed','c0980374-48b8-4b2f-b22a-4d69c64d4661');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (53,'SYS_DCI_UNSUPPORTED',1,1,'Dci unsupported','c41f904d-a55e-42e1-9886-5b7fd6821bf4');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (54,'SYS_DCI_DISABLED',1,1,'Dci disabled','19140e9d-9453-4ed0-9cec-63f99b1d4f1d');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (55,'SYS_DCI_ACTIVE',0,1,'Dci active','de634875-f96e-4b4b-af2b-0a6dd0e5ad40');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (56,'SYS_IP_ADDRESS_CHANGED',3,1,'Ip address changed','f6b4b82d-c4fb-4234-b166-e6e657a17586');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (57,'SYS_8021X_PAE_STATE_CHANGED',3,1,'8021x pae state changed','141aa85b-7327-43a6-99f5-170ae2b1d15a');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (58,'SYS_8021X_BACKEND_STATE_CHANGED',3,1,'8021x backend state changed','9ec0f703-4b54-46e3-988d-ea71c2491331');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (59,'SYS_8021X_PAE_FORCE_UNAUTH',0,1,'8021x pae force unauth','aa8e674b-3a12-405a-b870-63965e4211c2');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (60,'SYS_8021X_AUTH_FAILED',3,1,'8021x auth failed','8f113844-b9f8-4029-8ed8-ce38004cbcb1');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (61,'SYS_8021X_AUTH_TIMEOUT',0,1,'8021x auth timeout','106c12f2-e81d-47ac-b2f9-356816693fc3');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (62,'SYS_IF_UNEXPECTED_UP',0,1,'If unexpected up','021bfe0e-30eb-4d66-b214-f84813c66de0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (63,'SYS_IF_EXPECTED_DOWN',3,1,'If expected down','fb69b9a3-b937-4913-8061-3dc5b9760361');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (64,'SYS_CONTAINER_AUTOBIND',0,1,'Container autobind','fe8814b8-69b5-41a1-9f04-db7feae919f1');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (65,'SYS_CONTAINER_AUTOUNBIND',0,1,'Container autounbind','ba38fcc3-00ea-44b2-ae34-f2ce8633bbe2');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (66,'SYS_TEMPLATE_AUTOAPPLY',0,1,'Template autoapply','ad889629-ede3-4355-8b51-18b88f574420');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (67,'SYS_TEMPLATE_AUTOREMOVE',0,1,'Template autoremove','04704c5c-d18b-49a9-baa2-cfc19620dfb0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (68,'SYS_NODE_UNREACHABLE',3,1,'Node unreachable','a31cc6bb-0af9-4932-9f86-8e1800b1f5b4');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (69,'SYS_TABLE_THRESHOLD_ACTIVATED',0,1,'Table threshold activated','8f4dd155-cab2-43ac-a056-7b2d6475bf10');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (70,'SYS_TABLE_THRESHOLD_DEACTIVATED',0,1,'Table threshold deactivated','d914f766-0c7f-4ec6-b4b8-626378385f9f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (71,'SYS_IF_PEER_CHANGED',3,1,'If peer changed','4e52d9c2-4840-48fe-b35e-6ae78f7d0846');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (72,'SYS_AP_UP',0,1,'Ap up','59ea9253-9d6f-4bdf-8737-45bc66bf55f3');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (73,'SYS_AP_UNPROVISIONED',0,1,'Ap unprovisioned','535ae9b0-2e6f-4614-9203-21abe962c796');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (74,'SYS_AP_DOWN',4,1,'Access point state changed to DOWN','96a61a78-9a4d-483e-b7e1-2530004678d3');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (75,'SYS_IF_MASK_CHANGED',3,1,'If mask changed','36226422-29fd-471e-b90f-536bad6af7a4');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (76,'SYS_IF_IPADDR_ADDED',0,1,'If ipaddr added','56f78c77-8658-4088-86b9-7479703fcda4');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (77,'SYS_IF_IPADDR_DELETED',1,1,'If ipaddr deleted','04a4ffe1-8303-4148-a3aa-1df7dff1020c');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (78,'SYS_MAINTENANCE_MODE_ENTERED',0,1,'Maintenance mode entered','04ebf0fe-2761-4412-8dec-b4fdcb01ea25');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (79,'SYS_MAINTENANCE_MODE_LEFT',0,1,'Maintenance mode left','33d822b0-4fc5-4153-8dbb-9f585e776833');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (80,'SYS_LDAP_SYNC_ERROR',3,1,'Ldap sync error','926fea37-1542-4041-a876-657b5aeef84f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (81,'SYS_AGENT_LOG_PROBLEM',1,1,'Agent log problem','2dc36b20-8941-4308-9e20-9bdfcbf6a9fd');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (82,'SYS_AGENT_LOCAL_DB_PROBLEM',1,1,'Agent local db problem','c9fa44ef-11c1-4fdc-9c2b-beb2e4be9eb5');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (83,'SYS_IF_EXPECTED_STATE_UP',0,1,'If expected state up','a26a9ce2-1bbc-4395-ba19-e5ac044ce41e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (84,'SYS_IF_EXPECTED_STATE_DOWN',3,1,'If expected state down','58289ff1-1ee7-4dac-8654-58978b127aeb');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (85,'SYS_IF_EXPECTED_STATE_IGNORE',0,1,'If expected state ignore','a721ae0d-82e3-4456-8aed-e14553202fa2');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (86,'SYS_ROUTING_LOOP_DETECTED',3,1,'Routing loop detected','b1ddd69a-2024-47c2-9ee4-68bfdc0cd165');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (87,'SYS_PACKAGE_INSTALLED',0,1,'Package installed','18cff34e-49cc-401a-84e7-1545c803421f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (88,'SYS_PACKAGE_UPDATED',0,1,'Package updated','ffdbba01-dbc8-438c-a71e-aeb9e45da6f8');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (89,'SYS_PACKAGE_REMOVED',1,1,'Package removed','c4fc6813-27eb-44df-bd88-5416afdbd465');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (90,'SYS_POLICY_AUTODEPLOY',0,1,'Policy autodeploy','677ec8cc-7e68-49c6-96d5-43c4f3a25063');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (91,'SYS_POLICY_AUTOUNINSTALL',0,1,'Policy autouninstall','4ca24e23-a843-483b-9823-a1372aab1aa2');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (92,'SYS_UNBOUND_TUNNEL',0,1,'Unbound tunnel','14e56170-0ed1-4e95-8e2d-a86a44febe41');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (93,'SYS_AGENT_ID_CHANGED',3,1,'Agent id changed','d0de0a92-3e8b-4cea-8df3-9e58e65a730c');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (94,'SYS_TUNNEL_OPEN',0,1,'Tunnel open','7c08f475-f489-4242-be67-51a8f0ec3392');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (95,'SYS_TUNNEL_CLOSED',0,1,'Tunnel closed','3a1ba92d-682f-4b6a-bb1e-a3a1851993f6');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (96,'SYS_TUNNEL_AGENT_ID_MISMATCH',3,1,'Tunnel agent id mismatch','26df54e8-4e15-48a7-8751-c4f4e9330aad');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (97,'SYS_SERVER_STARTED',0,1,'Server started','45cd60bf-66a5-4bf4-9816-6038eddf2303');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (98,'SYS_HARDWARE_COMPONENT_ADDED',0,1,'Hardware component added','c3828cde-c3cf-4598-95bc-eb1933fd8917');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (99,'SYS_HARDWARE_COMPONENT_REMOVED',1,1,'Hardware component removed','5c055858-2cc3-4e33-b6f3-dad05bd81cd7');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (100,'SYS_DUPLICATE_NODE_DELETED',1,1,'Duplicate node deleted','48f55144-614e-490f-b998-3d41274aff29');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (101,'SYS_DUPLICATE_IP_ADDRESS',1,1,'Duplicate ip address','8c42cd10-a4cc-4998-b4a1-dabc35f2347f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (102,'SYS_ETHERNET_IP_UNREACHABLE',3,1,'Ethernet ip unreachable','edb4040d-b6ed-4d4f-ba9f-222eb73ee0fa');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (103,'SYS_ETHERNET_IP_OK',0,1,'Ethernet ip ok','e8f0c8d2-e003-4d15-9dbe-d3ee41b381dc');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (104,'SYS_DBWRITER_QUEUE_OVERFLOW',3,1,'Dbwriter queue overflow','6aadaadd-a8dd-414b-9017-bfdb112bb9a7');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (105,'SYS_DBWRITER_QUEUE_NORMAL',0,1,'Dbwriter queue normal','cc3698a7-f0ca-4766-b904-ce00e309f69c');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (106,'SYS_HOUSEKEEPER_STARTED',0,1,'Housekeeper started','67f479bc-3b94-4b17-ac1c-06939095ae49');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (107,'SYS_HOUSEKEEPER_COMPLETED',0,1,'Housekeeper completed','e6ed5da7-777e-4d07-8d39-f9893da45a3e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (109,'SYS_SNMP_TRAP_FLOOD_DETECTED',3,1,'Snmp trap flood detected','43293dfc-e542-4634-bd6a-102ad2b69959');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (110,'SYS_SNMP_TRAP_FLOOD_ENDED',0,1,'Snmp trap flood ended','99b0e588-e17a-4c83-86dc-e1e0ac718721');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (111,'SYS_GEOLOCATION_CHANGED',3,1,'Geolocation changed','ef26550a-0185-4178-a9d7-e97fa5e23f65');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (112,'SYS_GEOLOCATION_INSIDE_RESTRICTED_AREA',0,1,'Geolocation inside restricted area','65b0de48-dc47-434f-baf7-be12afff5244');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (113,'SYS_GEOLOCATION_OUTSIDE_ALLOWED_AREA',0,1,'Geolocation outside allowed area','6397c7ec-dfe3-48ef-83b4-b80278742383');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (114,'SYS_CLUSTER_AUTOADD',0,1,'Cluster autoadd','91465abe-5e0d-43bf-a817-d2bf7b0e116b');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (115,'SYS_CLUSTER_AUTOREMOVE',0,1,'Cluster autoremove','cbb743cf-d97a-40e7-ad07-e22a7353bf5e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (116,'SYS_TUNNEL_HOST_DATA_MISMATCH',3,1,'Tunnel host data mismatch','6a33ade8-9be2-4d0a-91cb-55f36c4ed25d');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (117,'SYS_POLICY_VALIDATION_ERROR',3,1,'Policy validation error','9d78b2ab-4375-493e-aec2-b1c577d2ccae');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (118,'SYS_TUNNEL_SETUP_ERROR',3,1,'Tunnel setup error','4bac9090-053c-47a4-8a49-c40ece121860');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (119,'SYS_DUPLICATE_MAC_ADDRESS',1,1,'Duplicate mac address','6c885166-5731-42f9-8e38-4a1c824bdec0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (120,'SYS_BUSINESS_SERVICE_OPERATIONAL',0,1,'Business service operational','67a427df-98f0-43d2-a4e5-17409abfce67');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (121,'SYS_BUSINESS_SERVICE_FAILED',3,1,'Business service failed','34d60a86-4508-4a42-a4cd-0c871e88d104');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (122,'SYS_ICMP_UNREACHABLE',3,1,'Icmp unreachable','57620dca-db61-4673-b8c3-577bcb231246');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (123,'SYS_ICMP_OK',0,1,'Icmp ok','aa70e0ab-a750-490c-8be7-36634cc15ff2');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (124,'SYS_BUSINESS_SERVICE_DEGRADED',0,1,'Business service degraded','00bb2a2f-e2c8-4277-aea0-9dc80a1112e5');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (125,'SYS_NOTIFICATION_CHANNEL_DOWN',3,1,'Notification channel down','71032155-317a-414b-b8fd-1412eeb4865e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (126,'SYS_NOTIFICATION_CHANNEL_UP',0,1,'Notification channel up','bd0cc4f6-7d0c-4f55-bb80-709cedf7d287');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (127,'SYS_AGENT_FILE_CHANGED',3,1,'Agent file changed','c72c8873-8972-4ca4-a774-26663dc93b16');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (128,'SYS_AGENT_FILE_ADDED',0,1,'Agent file added','e2eeb9b4-905f-4f54-ab6c-5cf43f27df8f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (129,'SYS_AGENT_FILE_DELETED',1,1,'Agent file deleted','d538e2d9-e009-4106-b377-ee6576004d5d');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (130,'SYS_TOO_MANY_SCRIPT_ERRORS',3,1,'Too many script errors','72b79c2d-71be-43c5-932e-64de5d3671db');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (131,'SYS_SSH_OK',0,1,'Ssh ok','b97722ea-1954-40f0-a5e1-cc9dad2868fa');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (132,'SYS_SSH_UNREACHABLE',3,1,'Ssh unreachable','70a06cef-76d7-4e00-982c-1f1ef48762b0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (133,'SYS_ASSET_AUTO_UPDATE_FAILED',3,1,'Asset auto update failed','b1d8bf94-b772-4088-a193-d0440d7af860');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (134,'SYS_ASSET_LINK',0,1,'Asset link','dd50fd80-053e-48ab-8378-da5571dece5f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (135,'SYS_ASSET_UNLINK',0,1,'Asset unlink','ceb289b7-2607-48c3-9ae7-aa0c9f4c3578');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (136,'SYS_ASSET_LINK_CONFLICT',3,1,'Asset link conflict','4c6027a8-d710-4f4f-9c1b-20589827bf1d');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (137,'SYS_CONFIGURATION_ERROR',3,1,'Configuration error','1faddf38-5f3c-4a8f-bf76-0a64476422bb');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (138,'SYS_MODBUS_UNREACHABLE',3,1,'Modbus unreachable','e15e584f-225e-46b7-88d2-08ddcb4648ee');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (139,'SYS_MODBUS_OK',0,1,'Modbus ok','d7e8a733-2e3b-45e5-9bb9-ea2c0894bea2');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (140,'SYS_IF_STP_STATE_CHANGED',3,1,'If stp state changed','74ca16fa-29d7-47b4-81b7-06ea0da0ef58');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (141,'SYS_IF_SPEED_CHANGED',3,1,'If speed changed','11d10c59-f199-4b68-b39f-98e078a156dd');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (142,'SYS_AP_UNKNOWN',1,1,'Ap unknown','4988edd9-d611-45de-a305-825cf81f9557');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (143,'SYS_CIRCUIT_AUTOBIND',0,1,'Circuit autobind','5d3f68f1-7b6b-4d8e-b491-8c8a172fd2ed');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (144,'SYS_CIRCUIT_AUTOUNBIND',0,1,'Circuit autounbind','6fedb5a8-81fe-447a-bb8c-e263891fd0c2');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (145,'SYS_RESPONSIBLE_USER_ADDED',0,0,'Responsible user added','8aaf121f-18e4-4e2f-9982-e38c85ec893d');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (146,'SYS_RESPONSIBLE_USER_REMOVED',1,0,'Responsible user removed','9d83daf8-a009-4d01-ac65-62b4d0640eaa');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (147,'SYS_RESPONSIBLE_USER_MODIFIED',0,0,'Responsible user modified','d3c0f633-52d8-4a16-a652-dbe77996b93f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (148,'SYS_IF_SPEED_BELOW_MAXIMUM',0,1,'If speed below maximum','20c8f15c-e545-4065-99d3-be6d23341982');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (149,'SYS_IF_UNMANAGED',0,1,'If unmanaged','ab508bfe-7098-46d6-9659-efd15da1e800');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (150,'SYS_NC_QUEUE_OVERFLOW',3,1,'Nc queue overflow','7891bd8f-6a32-459b-919a-7c49ce521ae7');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (151,'SYS_INCIDENT_OPENED',0,1,'Incident opened','c87c63a0-cda9-4e82-b7e0-05bd8011b2c8');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (152,'SYS_INCIDENT_STATE_CHANGED',3,1,'Incident state changed','deb0ac4d-b9c9-48e9-b677-22a0d86826a1');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (153,'SYS_INCIDENT_ASSIGNED',0,1,'Incident assigned','16d81b0f-8d2c-464d-bbcf-86c5f3a1af14');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (154,'SYS_INCIDENT_ALARM_LINKED',0,1,'Incident alarm linked','447cafb8-01cf-4084-8fb5-e922838d5731');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (155,'SYS_INCIDENT_ALARM_UNLINKED',0,1,'Incident alarm unlinked','49052ad0-c1c4-4d3b-b6fd-cd48b5eea04f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (156,'SYS_DNS_RESOLUTION_FAILED',3,1,'Dns resolution failed','37fe64c9-2d54-42c5-8b40-d82c1e787fd0');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (157,'SYS_DNS_RESOLVE_CONFLICT',3,1,'Dns resolve conflict','71db1b6d-2125-4c82-84ff-905787f1d129');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (158,'SYS_RUNNING_CONFIG_CHANGED',3,1,'Running config changed','0d481e7f-1f49-4c60-a8e1-01cf0bdf7ba5');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (159,'SYS_STARTUP_CONFIG_CHANGED',3,1,'Startup config changed','1e541974-3626-43a4-acca-d87e4c7f0b39');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (160,'SYS_DEVICE_REPLACED',0,1,'Device replaced','20059ec3-465c-44b6-bfa9-c18364c4bba5');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (161,'SYS_NODE_DELETED',1,0,'Node deleted','66209125-cc56-429c-9b32-a97ae96bbec8');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (162,'SYS_CLUSTER_DELETED',1,0,'Cluster deleted','6962ef4c-8b45-4c8d-9c40-ef3424c87b2e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (163,'SYS_SENSOR_DELETED',1,0,'Sensor deleted','0fe39927-10ba-45b1-b9e1-7e2e1b70f22c');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (164,'SYS_ACCESSPOINT_DELETED',1,0,'Accesspoint deleted','13d2d0a9-bbdb-401b-af48-e4ba28285a1a');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (165,'SYS_OBJECT_DELETED',1,0,'Object deleted','d8f8c8e5-4db7-4da5-aea6-3b9fa24fee9b');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (166,'SYS_MAC_CONNECTED',0,1,'Mac connected','d69df6e9-900e-4836-ae30-ff938576687f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (167,'SYS_MAC_DISCONNECTED',0,1,'Mac disconnected','75b87d99-0f12-4860-998d-e315c3e92861');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (168,'SYS_MAC_MOVED',0,1,'Mac moved','9dd55c60-0a16-4735-8375-533ba12c1e88');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (169,'SYS_ACTION_EXECUTION_FAILURE',3,1,'Action execution failure','2c23b400-0a54-42e6-bec4-761566c861f1');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (170,'SYS_SNMP_TRAP_AUTH_FAILURE',3,1,'Snmp trap auth failure','d7fdac01-0dde-4a15-894b-526703824b35');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (171,'SYS_PENDING_DATABASE_UPGRADE',0,1,'Pending database upgrade','38293802-693f-4358-b24c-a8071e62ac93');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (172,'SYS_HA_NODE_ACTIVATED',0,1,'Ha node activated','a2f4acee-d980-429b-ba4f-cd1c07432709');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (173,'SYS_AI_OPERATOR_OBSERVATION',0,1,'AI operator %2 observation (severity %4): %5','195b1323-c551-4e69-9d94-c62194b7dec5');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (174,'SYS_AI_OPERATOR_FAILURE',3,1,'Ai operator failure','d0fda6b9-ed20-4b34-9ff9-a8e54f478465');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (175,'SYS_DEVICE_CONFIG_RESTORE_STARTED',0,1,'Device config restore started','0f68e7b1-47c9-4e5f-bcb3-fc9d369f59ae');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (176,'SYS_DEVICE_CONFIG_RESTORE_COMPLETED',0,1,'Device config restore completed','873ba53c-9ac7-49ea-925e-13f188732d35');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (177,'SYS_DEVICE_CONFIG_RESTORE_FAILED',3,1,'Device config restore failed','a9a4e11d-930a-456e-a539-7c3e38c43a3c');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (178,'SYS_TRAFFIC_OBSERVER_UNREACHABLE',3,1,'Traffic observer unreachable','e9a00dca-2e42-49f5-9187-65df9211a28a');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (179,'SYS_TRAFFIC_OBSERVER_RECOVERED',0,1,'Traffic observer recovered','6cd1211f-2daf-454c-9769-f85cfd7b43af');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (180,'SYS_OBSERVATION_POINT_STATE_CHANGED',3,1,'Observation point state changed','76891931-5b0f-475e-9b20-b30a6ffa612f');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (181,'SYS_TRAFFIC_SYNC_FAILED',3,1,'Traffic sync failed','6c5e9cc6-4079-4ca4-97e8-1ea3e1dec6fa');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (182,'SYS_NETCONF_UNREACHABLE',3,1,'Netconf unreachable','be6b1517-b00e-47d5-87d0-7268aa70608e');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (183,'SYS_NETCONF_OK',0,1,'Netconf ok','7266b4df-7139-4382-8122-f6c7d5ebf370');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (184,'SYS_AGENT_TLS_CERT_PINNED',0,1,'Agent tls cert pinned','a99fc12e-d691-4907-a440-a19ea5b8fef6');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (185,'SYS_AGENT_TLS_CERT_MISMATCH',3,1,'Agent tls cert mismatch','6f012868-d668-49e2-80d5-fd5c45bd35a9');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (186,'SYS_EPP_CHAIN_LOOP',3,1,'Epp chain loop','c3c89a9e-4486-44dc-a4e5-5550732090d1');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (500,'SNMP_UNMATCHED_TRAP',0,1,'Unmatched trap','8aa955a3-4d06-45cb-9302-d3558f5cb227');
INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (507,'SNMP_DISCARD_TRAP',0,0,'Discard trap','bd4e265b-f8d0-466a-a288-8943849b1a18');

CREATE TABLE event_log (
   event_id $SQL:INT64 not null,
   event_code integer not null,
   event_timestamp integer not null,
   origin integer not null,
   origin_timestamp integer not null,
   event_source integer not null,
   zone_uin integer not null,
   dci_id integer not null,
   event_severity integer not null,
   event_message varchar(2000) null,
   root_event_id $SQL:INT64 not null,
   event_tags varchar(2000) null,
   raw_data $SQL:TEXT null,
   PRIMARY KEY(event_id)
);

CREATE INDEX idx_event_log_event_timestamp ON event_log(event_timestamp);
CREATE INDEX idx_event_log_source ON event_log(event_source);

CREATE TABLE alarm_categories (
   id integer not null,
   name varchar(63) null,
   descr varchar(255) null,
   PRIMARY KEY(id)
);

CREATE TABLE alarm_category_acl (
   category_id integer not null,
   user_id integer not null
);

CREATE INDEX idx_alarm_category_acl_category ON alarm_category_acl(category_id);

CREATE TABLE actions (
   action_id integer not null,
   guid varchar(36) not null,
   action_name varchar(63) not null,
   action_type integer not null,
   is_disabled integer not null,
   rcpt_addr varchar(255) null,
   email_subject varchar(255) null,
   action_data $SQL:TEXT null,
   channel_name varchar(63) null,
   is_markdown integer not null,
   send_geolocation integer not null,
   PRIMARY KEY(action_id)
);

CREATE TABLE event_policy_chain (
   chain_id integer not null,
   chain_guid varchar(36) not null,
   name varchar(63) not null,
   description varchar(255) null,
   PRIMARY KEY(chain_id)
);

INSERT INTO event_policy_chain (chain_id,chain_guid,name,description) VALUES (0,'8fd2bfd9-0470-4d2c-9ea2-5f1d1b7b36b6','Main','Main rule chain');

CREATE TABLE policy_chain_acl (
   chain_id integer not null,
   user_id integer not null,
   access_rights $SQL:INT64 not null,
   PRIMARY KEY(chain_id,user_id)
);

CREATE TABLE event_policy (
   chain_id integer not null,
   rule_id integer not null,
   rule_guid varchar(36) not null,
   flags integer not null,
   comments $SQL:TEXT null,
   alarm_message varchar(2000) null,
   alarm_severity integer not null,
   alarm_key varchar(256) null,
   filter_script $SQL:TEXT null,
   alarm_timeout integer not null,
   alarm_timeout_event integer not null,
   rca_script_name varchar(256) null,
   alarm_impact varchar(1000) null,
   action_script $SQL:TEXT null,
   downtime_tag varchar(15) null,
   ai_instructions $SQL:TEXT null,
   incident_delay integer not null,
   incident_title varchar(255) null,
   incident_description varchar(2000) null,
   incident_ai_depth integer not null,
   incident_ai_prompt varchar(2000) null,
   modified_by_guid varchar(36) null,
   modified_by_name varchar(63) null,
   modification_time integer not null,
   alarm_category_script varchar(255) null,
   PRIMARY KEY(chain_id,rule_id)
);

CREATE TABLE policy_source_list (
   chain_id integer not null,
   rule_id integer not null,
   object_id integer not null,
   exclusion char(1) not null,
   PRIMARY KEY(chain_id,rule_id,object_id,exclusion)
);

CREATE TABLE policy_event_list (
   chain_id integer not null,
   rule_id integer not null,
   event_code integer not null,
   PRIMARY KEY(chain_id,rule_id,event_code)
);

CREATE INDEX idx_policy_event_list_code ON policy_event_list(event_code);

CREATE TABLE policy_time_frame_list (
   chain_id integer not null,
   rule_id integer not null,
   time_frame_id integer not null,
   time_filter integer not null,
   date_filter $SQL:INT64 not null,
   PRIMARY KEY(chain_id,rule_id,time_frame_id)
);

CREATE TABLE policy_action_list (
   chain_id integer not null,
   rule_id integer not null,
   action_id integer not null,
   timer_delay varchar(127) null,
   timer_key varchar(127) null,
   blocking_timer_key varchar(127) null,
   snooze_time varchar(127) null,
   active char(1) not null,
   record_id integer not null,
   PRIMARY KEY(chain_id,record_id,rule_id)
);

CREATE TABLE policy_timer_cancellation_list (
   chain_id integer not null,
   rule_id integer not null,
   timer_key varchar(127) not null,
   PRIMARY KEY(chain_id,rule_id,timer_key)
);

CREATE INDEX idx_policy_timer_cancellation_rule ON policy_timer_cancellation_list(chain_id,rule_id);

CREATE TABLE policy_pstorage_actions (
   chain_id integer not null,
   rule_id integer not null,
   action char(1) not null,
   ps_key varchar(127) not null,
   value $SQL:TEXT null,
   PRIMARY KEY(chain_id,rule_id,ps_key,action)
);

CREATE INDEX idx_policy_pstorage_actions_rule ON policy_pstorage_actions(chain_id,rule_id);

CREATE TABLE policy_cattr_actions (
   chain_id integer not null,
   rule_id integer not null,
   action char(1) not null,
   attribute_name varchar(127) not null,
   value $SQL:TEXT null,
   PRIMARY KEY(chain_id,rule_id,attribute_name,action)
);

CREATE INDEX idx_policy_cattr_actions_rule ON policy_cattr_actions(chain_id,rule_id);

CREATE TABLE alarm_category_map (
   chain_id integer not null,
   rule_id integer not null,
   category_id integer not null,
   PRIMARY KEY(chain_id,rule_id,category_id)
);

CREATE TABLE policy_chain_call_list (
   chain_id integer not null,
   rule_id integer not null,
   target_chain_id integer not null,
   sequence_number integer not null,
   PRIMARY KEY(chain_id,rule_id,sequence_number)
);

CREATE TABLE notification_channels (
   name varchar(63) not null,
   driver_name varchar(63) not null,
   description varchar(255) null,
   configuration $SQL:TEXT null,
   PRIMARY KEY(name)
);

CREATE TABLE nc_persistent_storage (
   channel_name varchar(63) not null,
   entry_name varchar(127) not null,
   entry_value $SQL:TEXT null,
   PRIMARY KEY(channel_name,entry_name)
);

CREATE TABLE notification_log (
   id $SQL:INT64 not null,
   notification_timestamp integer not null,
   notification_channel varchar(63) not null,
   recipient varchar(2000) null,
   subject varchar(2000) null,
   message varchar(2000) null,
   event_code integer not null,
   event_id $SQL:INT64 not null,
   rule_id varchar(36) null,
   rule_description varchar(255) null,
   success integer not null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_notification_log_timestamp ON notification_log(notification_timestamp);

CREATE TABLE server_action_execution_log (
   id $SQL:INT64 not null,
   action_timestamp integer not null,
   action_id integer not null,
   action_name varchar(63) null,
   channel_name varchar(63) null,
   recipient varchar(2000) null,
   subject varchar(2000) null,
   action_data varchar(2000) null,
   event_id $SQL:INT64 not null,
   event_code integer not null,
   rule_guid varchar(36) null,
   rule_description varchar(255) null,
   success char(1) not null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_srv_action_log_timestamp ON server_action_execution_log(action_timestamp);

CREATE TABLE alarms (
   alarm_id integer not null,
   parent_alarm_id integer not null,
   creation_time $SQL:INT64 not null,
   last_change_time $SQL:INT64 not null,
   last_state_change_time $SQL:INT64 not null,
   source_object_id integer not null,
   zone_uin integer not null,
   source_event_code integer not null,
   source_event_id $SQL:INT64 not null,
   message varchar(2000) null,
   original_severity integer not null,
   current_severity integer not null,
   alarm_key varchar(256) null,
   alarm_state integer not null,
   ack_by integer not null,
   resolved_by integer not null,
   term_by integer not null,
   hd_state integer not null,
   hd_ref varchar(64) null,
   repeat_count integer not null,
   timeout integer not null,
   timeout_event integer not null,
   ack_timeout $SQL:INT64 not null,
   dci_id integer not null,
   alarm_category_ids $SQL:TEXT null,
   rule_guid varchar(36) null,
   rule_description varchar(255) null,
   event_tags varchar(2000) null,
   rca_script_name varchar(256) null,
   impact varchar(1000) null,
   PRIMARY KEY(alarm_id)
);

CREATE INDEX idx_alarms_state ON alarms(alarm_state);
CREATE INDEX idx_alarms_source_object ON alarms(source_object_id);
CREATE INDEX idx_alarms_last_change_time ON alarms(last_change_time);

CREATE TABLE alarm_events (
   alarm_id integer not null,
   event_id $SQL:INT64 not null,
   event_code integer not null,
   event_name varchar(63) null,
   severity integer not null,
   source_object_id integer not null,
   event_timestamp $SQL:INT64 not null,
   message varchar(2000) null,
   PRIMARY KEY(alarm_id,event_id)
);

CREATE INDEX idx_alarm_events_timestamp ON alarm_events(alarm_id,event_timestamp);

CREATE TABLE alarm_notes (
   note_id integer not null,
   alarm_id integer not null,
   change_time $SQL:INT64 not null,
   user_id integer not null,
   note_text $SQL:TEXT null,
   PRIMARY KEY(note_id)
);

CREATE INDEX idx_alarm_notes_alarm_id ON alarm_notes(alarm_id);

CREATE TABLE alarm_state_changes (
   record_id $SQL:INT64 not null,
   alarm_id integer not null,
   prev_state integer not null,
   new_state integer not null,
   change_time $SQL:INT64 not null,
   prev_state_duration integer not null,
   change_by integer not null,
   PRIMARY KEY(record_id)
);

CREATE INDEX idx_alarm_state_changes_alarm_id ON alarm_state_changes(alarm_id);

CREATE TABLE event_forwarders (
   name varchar(63) not null,
   driver_name varchar(63) not null,
   description varchar(255) null,
   configuration $SQL:TEXT null,
   PRIMARY KEY(name)
);

CREATE TABLE incidents (
   id integer not null,
   creation_time $SQL:INT64 not null,
   last_change_time $SQL:INT64 not null,
   state integer not null,
   assigned_user_id integer not null,
   title varchar(255) null,
   source_alarm_id integer not null,
   source_object_id integer not null,
   created_by_user integer not null,
   resolved_by_user integer not null,
   closed_by_user integer not null,
   resolve_time $SQL:INT64 not null,
   close_time $SQL:INT64 not null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_incidents_state ON incidents(state);
CREATE INDEX idx_incidents_source_object ON incidents(source_object_id);
CREATE INDEX idx_incidents_assigned_user ON incidents(assigned_user_id);

CREATE TABLE incident_alarms (
   incident_id integer not null,
   alarm_id integer not null,
   linked_time $SQL:INT64 not null,
   linked_by_user integer not null,
   PRIMARY KEY(incident_id,alarm_id)
);
CREATE INDEX idx_incident_alarms_alarm ON incident_alarms(alarm_id);

CREATE TABLE incident_comments (
   id integer not null,
   incident_id integer not null,
   creation_time $SQL:INT64 not null,
   user_id integer not null,
   comment_text $SQL:TEXT null,
   ai_generated char(1) not null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_incident_comments_incident ON incident_comments(incident_id);

CREATE TABLE incident_activity_log (
   id integer not null,
   incident_id integer not null,
   timestamp $SQL:INT64 not null,
   user_id integer not null,
   activity_type integer not null,
   old_value varchar(255) null,
   new_value varchar(255) null,
   details varchar(1000) null,
   PRIMARY KEY(id)
);

CREATE INDEX idx_incident_activity_incident ON incident_activity_log(incident_id);

CREATE TABLE active_downtimes (
   object_id integer not null,
   downtime_tag varchar(15) not null,
   start_time $SQL:INT64 not null,
   PRIMARY KEY(object_id,downtime_tag)
);

CREATE TABLE downtime_log (
   object_id integer not null,
   start_time $SQL:INT64 not null,
   end_time $SQL:INT64 not null,
   downtime_tag varchar(15) not null
);

CREATE INDEX idx_downtime_log_object ON downtime_log(object_id,downtime_tag);
CREATE INDEX idx_downtime_log_start_time ON downtime_log(start_time);
