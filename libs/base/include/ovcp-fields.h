// Field identifiers (VID_*) of OVCP field messages used by the server kernel,
// the message encryption and the agent link. Identifiers from 1900 up are
// this code base's own assignments (no peer fixed them); all others are
// fixed by the protocol.
// Identifiers from 0x10000000 up are the bases of element lists, each
// element taking a fixed number of consecutive identifiers.
#pragma once

// Numbers the fields of protocol messages, so that a sender and a receiver find the same value
// under the same identifier. Single values have numbers below 0x1000 (the highest is 2703); 0x1000
// to 0x9000 and 0x10000000 upwards are starts of lists. A list usually travels as a count under a
// plain number plus its elements from a base, so a reader takes the count first and then steps
// from the base. A number identifies a field only together with its message: several numbers carry
// two names, and unrelated lists share a base. The entries are grouped by use and not sorted, and
// the preprocessor accepts two names with one value without a word, so search for the number
// before assigning it.
#define VID_LOGIN_NAME                       1
#define VID_PASSWORD                         2
#define VID_OBJECT_ID                        3
#define VID_IP_ADDRESS                       8
#define VID_FLAGS                            13
#define VID_AGENT_PORT                       15
#define VID_AUTH_METHOD                      16
#define VID_SHARED_SECRET                    17
#define VID_NAME                             20
#define VID_VALUE                            21
#define VID_NOTIFICATION_CODE                23
#define VID_EVENT_CODE                       24
#define VID_SEVERITY                         25
#define VID_MESSAGE                          26
#define VID_DESCRIPTION                      27
#define VID_RCC                              28
#define VID_ACL_SIZE                         32
#define VID_USER_NAME                        34
#define VID_DCI_ID                           43
#define VID_POLLING_INTERVAL                 44
#define VID_RETENTION_TIME                   45
#define VID_DCI_SOURCE_TYPE                  46
#define VID_DCI_DATA_TYPE                    47
#define VID_DCI_STATUS                       48
// A different field from VID_TIMESTAMP (94). A value stored under one is not found under the
// other, so both ends of a message have to agree on which of the two it carries.
#define VID_TIMESTAMP_MS                     874
#define VID_ERROR_COUNT                      949
#define VID_DCI_LAST_COLLECTION_ERROR        1030
#define VID_DCI_NO_VALUE                     1070
// Only the count. The numbers right after it, 55 to 57, belong to the new-threshold fields
// declared much further down, so threshold elements cannot be addressed as VID_NUM_THRESHOLDS + 1
// and so on.
#define VID_NUM_THRESHOLDS                   54
#define VID_NUM_COLUMNS                      166
#define VID_NUM_ITEMS                        111
// One field and not the start of a run, unlike the names that end in BASE: the next number, 113,
// is VID_MAC_ADDR.
#define VID_ITEM_LIST                        112
#define VID_INSTANCE                         116
#define VID_USER_TAG                         298
#define VID_UNITS_NAME                       324
#define VID_POLLING_SCHEDULE_TYPE            666
#define VID_RETENTION_TYPE                   667
#define VID_THRESHOLDS_DISABLE_END_TIME      866
#define VID_SYSTEM_TAG                       346
#define VID_DCOBJECT_TYPE                    411
// Lies between VID_INSTD_METHOD (435) and VID_INSTD_FILTER (437), which are declared further down.
// The three are separate fields, and the order of the lines here does not follow the order of the
// numbers.
#define VID_INSTD_DATA                       436
#define VID_TRANSFORMED_DATA_TYPE            853
#define VID_RAW_VALUE                        707
#define VID_DCI_DELTA_CALCULATION            105
#define VID_SAMPLE_COUNT                     440
#define VID_SAMPLE_SAVE_INTERVAL             903
#define VID_MULTIPLIER                       323
#define VID_SNMP_RAW_VALUE_TYPE              249
#define VID_FAILED_DCI_INDEX                 251
#define VID_MAPPING_TABLE_ID                 434
// Shares 224 with VID_DEACTIVATION_EVENT. Both name an event, but which one is meant follows only
// from the message that carries the field, and a switch over identifiers cannot have a case for
// each name.
#define VID_ALL_THRESHOLDS_REARM_EVENT       224
#define VID_AGGREGATION_DISABLED             983
#define VID_HOURLY_RETENTION                 984
#define VID_DAILY_RETENTION                  985
#define VID_SNMP_VERSION                     6
#define VID_SNMP_PORT                        80
#define VID_TRANSFORMATION_SCRIPT            106
#define VID_TEMPLATE_ID                      153
#define VID_NUM_SCHEDULES                    182
#define VID_COLUMNS                          198
#define VID_RESOURCE_ID                      266
#define VID_PERFTAB_SETTINGS                 325
#define VID_INSTD_METHOD                     435
#define VID_INSTD_FILTER                     437
// The same number as VID_STATE_FLAGS of a node. Code that handles items and nodes must settle
// which of the two a message describes before it tests any bit, because the field itself does not
// tell.
#define VID_DCI_STATE_FLAGS                  601
#define VID_INSTANCE_RETENTION               610
#define VID_RELATED_OBJECT                   658
#define VID_TEMPLATE_ITEM_ID                 831
#define VID_SNMP_CONTEXT                     914
#define VID_SNMP_AGENT_NAME                  1029
// A node in client messages: its description and what a client may change.
#define VID_STATE_FLAGS 601
// Shares 602 with VID_SENSOR_CAPABILITIES, so the class of the object decides how the bits are
// read. The expected capabilities are a field of their own, 861, and can stand in the same message
// beside these.
#define VID_CAPABILITIES 602
#define VID_EXPECTED_CAPABILITIES 861
#define VID_PRODUCT_NAME 682
#define VID_CIP_DEVICE_TYPE_NAME 689
#define VID_NODE_TYPE 115
#define VID_NODE_SUBTYPE 545
#define VID_HYPERVISOR_TYPE 620
#define VID_HYPERVISOR_INFO 621
#define VID_PRODUCT_CODE 681
#define VID_PRODUCT_VERSION 683
#define VID_AGENT_CACHE_MODE 503
#define VID_SNMP_AUTH_OBJECT 18
#define VID_SNMP_AUTH_PASSWORD 89
#define VID_SNMP_PRIV_PASSWORD 91
#define VID_SNMP_USM_METHODS 84
#define VID_SNMP_OID 19
#define VID_AGENT_PLATFORM_NAME 988
#define VID_SYS_CONTACT 515
#define VID_SYS_LOCATION 516
#define VID_BOOT_TIME 454
#define VID_LAST_AGENT_COMM_TIME 532
#define VID_BRIDGE_BASE_ADDRESS 388
#define VID_LLDP_NODE_ID 366
#define VID_USE_IFXTABLE 318
#define VID_VRRP_VERSION 375
#define VID_VRRP_VR_COUNT 376
#define VID_DRIVER_NAME 380
#define VID_DRIVER_VERSION 381
#define VID_NETCONF_PORT 1022
#define VID_NETCONF_PROXY 1021
#define VID_PORT_ROW_COUNT 564
#define VID_PORT_NUMBERING_SCHEME 565
#define VID_AGENT_COMPRESSION_MODE 571
#define VID_ICMP_COLLECTION_MODE 651
#define VID_CHASSIS_PLACEMENT 673
// The listing order is not the numeric one. By number the run is average 646, minimum 647, maximum
// 648, last 649, packet loss 650, so address these by name and not by an offset from the first
// line of the group.
#define VID_ICMP_LAST_RESPONSE_TIME 649
#define VID_ICMP_MIN_RESPONSE_TIME 647
#define VID_ICMP_MAX_RESPONSE_TIME 648
#define VID_ICMP_AVG_RESPONSE_TIME 646
#define VID_ICMP_PACKET_LOSS 650
#define VID_HAS_ICMP_DATA 653
#define VID_ICMP_TARGET_COUNT 652
// Start of the per-target entries counted by VID_ICMP_TARGET_COUNT. The next base,
// VID_ASSET_PROPERTIES_BASE, is 0x76000000, which leaves 0x01000000 or 16777216 identifiers for
// this list.
#define VID_ICMP_TARGET_LIST_BASE 0x75000000
// A numeric CIP field and its text have separate identifiers, and the distance between them
// varies: 684 and 689 are 5 apart, 685 and 690 as well, but 686 and 692 are 6 apart. Adding 5 to
// VID_CIP_STATE would give 691, the extended status text, so pair the fields by name.
#define VID_CIP_DEVICE_TYPE 684
#define VID_CIP_STATUS 685
#define VID_CIP_STATUS_TEXT 690
#define VID_CIP_EXT_STATUS_TEXT 691
#define VID_CIP_STATE 686
#define VID_CIP_STATE_TEXT 692
#define VID_CIP_VENDOR_CODE 711
#define VID_CONFIG_BACKUP_STATUS 859
#define VID_CONFIG_BACKUP_JOB_TIME 941
#define VID_CONFIG_BACKUP_JOB_MESSAGE 942
#define VID_RECONCILIATION_STATE 997
#define VID_CERT_MAPPING_DATA 280
#define VID_AGENT_CERT_SUBJECT 714
#define VID_AGENT_TLS_MODE 1024
#define VID_AGENT_CERT_FINGERPRINT 1025
#define VID_SYSLOG_CODEPAGE 780
#define VID_SNMP_CODEPAGE 781
#define VID_OSPF_ROUTER_ID 767
#define VID_NETWORK_PATH_CHECK_REASON 854
#define VID_NETWORK_PATH_CHECK_NODE_ID 855
#define VID_NETWORK_PATH_CHECK_INTERFACE_ID 856
#define VID_DECOMMISSION_TIME 878
#define VID_OBSERVATION_POINTS 1018
#define VID_TRAP_SNMP_VERSION 974
// The alternate credentials run from 970 to 973 in the order object, authentication password,
// privacy password, methods. The primary ones, in the same order, are 18, 89, 91 and 84. No fixed
// offset leads from one set to the other (970 - 18 is 952, 971 - 89 is 882), so code that handles
// both sets needs both lists of names.
#define VID_ALT_SNMP_AUTH_OBJECT 970
#define VID_ALT_SNMP_AUTH_PASSWORD 971
#define VID_ALT_SNMP_PRIV_PASSWORD 972
#define VID_ALT_SNMP_USM_METHODS 973
#define VID_NETWORK_SERVICE_COUNT 809
#define VID_VPN_CONNECTOR_COUNT 810
// A node's Windows performance objects and OSPF data, lists of their own.
#define VID_NUM_WINPERF_OBJECTS 138
#define VID_OSPF_AREA_COUNT 799
#define VID_OSPF_NEIGHBOR_COUNT 800
// A node's additional SNMP agents: the count, then ten fields an agent.
#define VID_NUM_ADDITIONAL_SNMP_AGENTS       1028
// With ten identifiers an agent, agent i counted from 0 starts at this base + 10 i: agent 2
// occupies 0x79000014 to 0x7900001D. The policy chain call and caller lists start at the same
// value, so none of them can share a message with this list.
#define VID_ADDITIONAL_SNMP_AGENTS_BASE      0x79000000
#define VID_NUM_ACTIONS                      70
#define VID_COMMENTS                         82
#define VID_PARAMETER                        85
#define VID_NUM_STRINGS                      86
#define VID_ACTION_NAME                      87
#define VID_NUM_ARGS                         88
#define VID_TIMESTAMP                        94
#define VID_CATEGORY_ID                      104
#define VID_FILE_NAME                        125
#define VID_SERVICE_TYPE                     130
#define VID_IP_PROTO                         131
#define VID_IP_PORT                          132
#define VID_SERVICE_REQUEST                  133
#define VID_SERVICE_RESPONSE                 134
#define VID_POLLER_NODE_ID                   135
#define VID_SERVICE_STATUS                   136
#define VID_NUM_PARAMETERS                   137
#define VID_SERVER_ID                        142
#define VID_COMMAND                          145
#define VID_PROTOCOL_VERSION                 146
#define VID_ENABLED                          151
#define VID_PUBLIC_KEY                       154
#define VID_CONFIG_FILE                      159
#define VID_APPLY_FLAG                       163
#define VID_CONFIG_FROM_CACHE                451
#define VID_NUM_SCRIPTS                      206
#define VID_SCRIPT_ID                        207
#define VID_SCRIPT_CODE                      208
#define VID_GUID                             222
#define VID_ACTIVATION_EVENT                 223
#define VID_DEACTIVATION_EVENT               224
#define VID_SOURCE_OBJECT                    225
#define VID_ACTIVE_STATUS                    226
#define VID_INACTIVE_STATUS                  227
// A different field from VID_SCRIPT_CODE (208), which belongs to the run 206 to 208 with the
// script count and the script identifier. Script text put under one number is not seen by a reader
// of the other.
#define VID_SCRIPT                           228
#define VID_SEQUENCE_NUMBER                  233
#define VID_PORT                             268
#define VID_PDU                              269
#define VID_PDU_SIZE                         270
#define VID_AUTH_TYPE                        275
#define VID_CHALLENGE                        278
#define VID_NUM_CUSTOM_ATTRIBUTES            309
#define VID_TOKEN                            314
#define VID_SERVICE_ID                       315
#define VID_USE_X509_KEY_FORMAT              319
#define VID_EXECUTION_RESULT                 327
#define VID_NUM_LISTS                        347
#define VID_FILE_SIZE                        356
#define VID_NUM_ELEMENTS                     361
#define VID_NUM_IMAGES                       371
#define VID_NUM_TABLES                       378
#define VID_MAP_IMAGE                        379
#define VID_NUM_VLANS                        382
#define VID_PRIMARY_NAME                     397
#define VID_FILE_OFFSET                      401
#define VID_MODIFICATION_TIME                406
#define VID_ONE_WAY_DELAY                    438
#define VID_HEIGHT                           441
#define VID_NODE_ID                          393
#define VID_REQUEST_ID                       455
#define VID_FILE_FOLLOW                      459
#define VID_FILE_DATA                        460
#define VID_URL                              471
// VID_ROOT_OBJECT_ID, declared with the object queries, is this same number 480. Searching for
// only one of the two names does not show all users of the field.
#define VID_ROOT 480
#define VID_RECEIVE_OUTPUT                   482
#define VID_RESPONSE_TIME                    491
#define VID_SCHEDULED_TASK_COUNT             521
#define VID_SCHEDULED_TASK_ID                522
#define VID_TASK_HANDLER                     523
#define VID_SCHEDULE                         524
#define VID_EXECUTION_TIME                   525
#define VID_TASK_HANDLER_COUNT               527
#define VID_OVERWRITE                        534
#define VID_BULK_RECONCILIATION              536
#define VID_STATUS                           537
#define VID_NUM_COMPONENTS                   560
#define VID_ENABLE_COMPRESSION               570
#define VID_CHANNEL_ID                       574
#define VID_DESTINATION_ADDRESS              619
#define VID_TIMEOUT                          627
#define VID_PROGRESS                         628
#define VID_POLICY_TYPE_FORMAT               630
#define VID_ALLOW_PATH_EXPANSION             674
#define VID_WELL_KNOWN_PORT_COUNT            607
#define VID_WELL_KNOWN_PORT_TAG              675
#define VID_NUM_HEADERS                      676
#define VID_WEBSVC_REQUEST_TYPE              677
// A second name for 677, beside VID_WEBSVC_REQUEST_TYPE. The message code decides whose set of
// type values applies, so a value must not be interpreted by the identifier alone.
#define VID_AGENT_QUERY_TYPE 677
#define VID_VERIFY_CERT                      678
#define VID_VERIFY_HOST                      701
#define VID_OBJECT_TOOL_GUID                 721
#define VID_FORCE_PLAIN_TEXT_PARSER          709
#define VID_SSH_KEY_ID                       747
#define VID_INCLUDE_PUBLIC_KEY 745
#define VID_SSH_KEY_COUNT 746
#define VID_OBJECT_LIST 139
#define VID_QUERY_ID                         755
#define VID_FILE_PERMISSIONS                 756
#define VID_GROUP_NAME                       757
#define VID_ERROR_INDICATOR                  758
// CRC32, MD5 and SHA-256 have a field each. The digests differ in size (4, 16 and 32 bytes), and
// the identifier tells a reader which algorithm to run over the file before comparing.
#define VID_FILE_CRC32                       759
#define VID_FILE_MD5                         760
#define VID_FILE_SHA256                      761
#define VID_HTTP_REQUEST_METHOD              762
#define VID_WEBSVC_RESPONSE                  766
#define VID_PACKAGE_TYPE                     784
#define VID_RESUME_MODE                      792
#define VID_COMPRESSION_METHOD               801
#define VID_FOLLOW_LOCATION                  804
#define VID_MONITOR_ID                       811
#define VID_WIDTH                            844
#define VID_TIME_SYNC_ALLOWED                857
#define VID_TERMINAL_TYPE                    899
#define VID_SSH_COMMAND_OUTPUT               900
#define VID_AI_TOOL_NAME                     929
#define VID_AI_TOOL_PARAMETERS               930
#define VID_AI_TOOL_RESULT                   931
#define VID_AI_TOOL_SCHEMA                   932
#define VID_AI_TOOL_ERROR                    933
#define VID_PACKAGE_UPLOAD_ID                989
// Translations of entity texts (tag, language, text per entry).
#define VID_NUM_LOCALIZED_STRINGS            993
// Each entry needs room for at least its three parts. VID_RESPONSIBLE_USERS_BASE follows at
// 0x69000000, 16777216 identifiers later, so with a step of three about 5.5 million entries fit
// before the two ranges meet.
#define VID_LOCALIZED_STRINGS_BASE           0x68000000
// The reconciliation numbers run from 994 to 998, but 997 is VID_RECONCILIATION_STATE, which is
// declared with the node fields. A search in this group alone would make 997 look free.
#define VID_RECONCILIATION_COUNT             994
#define VID_RECONCILIATION_TIME              995
#define VID_RECONCILIATION_RATE 996
#define VID_RECONCILIATION_LAST_UPDATE 998
#define VID_ACTIVE_SERVER_ADDRESS            999
#define VID_TRAP_ACKNOWLEDGEMENT             1000
// SNMP trap mappings; a mapping's parameter i takes ten identifiers from
// VID_TRAP_PARAM_LIST_BASE + 10 i.
#define VID_TRAP_MAPPING_OID                 118
#define VID_TRAP_MAPPING_OID_LENGTH          119
#define VID_TRAP_PARAMETER_COUNT             120
#define VID_TRAP_MAPPING_COUNT               256
// Example: parameter 3 starts at 0x9000 + 30 = 0x901E and may use the numbers up to 0x9027;
// parameter 4 begins at 0x9028. A field offset of 10 or more within a parameter would therefore
// land in the next one.
#define VID_TRAP_PARAM_LIST_BASE             0x9000
// What agents send on their own: events, relayed syslog and Windows events.
#define VID_TRAP_ID                          117
#define VID_EVENT_NAME                       169
#define VID_LOG_NAME                         171
#define VID_MESSAGE_LENGTH                   550
#define VID_EVENT_SOURCE                     715
#define VID_RAW_DATA                         716
#define VID_PRIVATE_KEY                      744
// VID_TRAP_PARAM_LIST_BASE starts 0x1000 higher. At one identifier an argument, 4096 arguments fit
// below it.
#define VID_EVENT_ARG_BASE                   0x00008000
// Agent policies and ad hoc web service requests.
#define VID_POLICY_TYPE                      336
#define VID_WEBSVC_RESPONSE_CODE             763
#define VID_WEBSVC_DOCUMENT                  764
#define VID_REQUEST_DATA                     765
#define VID_REDIRECT_URL                     1073
// Web service definitions and requests forwarded to the reporting server.
#define VID_WEBSVC_ID                        680
#define VID_AUTH_TOKEN                       540
#define VID_REPOSITORY_ID                    541
#define VID_DATA_VIEW_NAME                   731
// Agent tunnels: the agent's setup message and the tunnel's reply.
#define VID_AGENT_VERSION                    124
// Distinct from VID_AGENT_PLATFORM_NAME (988), the field in a node's description. Code that copies
// the platform from a tunnel's setup message into a node message has to change the identifier as
// well.
#define VID_PLATFORM_NAME                    128
#define VID_ZONE_UIN                         147
#define VID_AGENT_PROXY                      195
#define VID_SNMP_PROXY                       267
#define VID_SYS_DESCRIPTION                  300
#define VID_SYS_NAME                         365
#define VID_SERIAL_NUMBER                    432
#define VID_HOSTNAME                         569
#define VID_TUNNEL_IS_BOUND                  573
// The bind exchange on a tunnel and the client's tunnel commands.
#define VID_TUNNEL_GUID 577
#define VID_ORGANIZATION 578
// The matching VID_CERT_MAPPING_DATA is the next number, 280, but is declared far above with the
// node fields. Method and data describe one mapping, so a change to how either is used concerns
// both.
#define VID_CERT_MAPPING_METHOD 279
#define VID_AGENT_ID                         616
#define VID_USER_AGENT_INSTALLED             640
#define VID_UA_NOTIFICATION_COUNT 642
#define VID_SNMP_TRAP_PROXY                  643
#define VID_AGENT_BUILD_TAG                  661
#define VID_HARDWARE_ID                      700
#define VID_SYSLOG_PROXY                     710
#define VID_EXT_PROVISIONED_CERT             713
#define VID_MAC_ADDRESS_COUNT                793
// The same value as VID_LIST_BASE_3, written out as a number. A message that lists MAC addresses
// from here therefore cannot also use that general base. VID_MAC_ADDRESS_COUNT tells a reader how
// far to go.
#define VID_MAC_ADDRESS_LIST_BASE            0x30000000
// Templates: their version, exclusion group and number of agent policies.
#define VID_VERSION                          178
#define VID_POLICY_COUNT                     629
#define VID_EXCLUSION_GROUP                  954
// Agent policies: the document, its last change and, after a client copied
// a file delivery policy, the request to give its files their own GUIDs.
#define VID_CONTENT                          81
#define VID_LAST_CHANGE_TIME                 241
#define VID_RENEW_FILE_GUIDS                 693
// Server objects: their common fields in object messages and modify
// requests.
#define VID_OBJECT_NAME                      4
#define VID_OBJECT_CLASS                     5
// Number of parents, listed from VID_PARENT_ID_BASE; VID_CHILD_COUNT does the same for
// VID_CHILD_ID_BASE. Where an object has none, the count has to say so, since a base carries no
// end mark of its own.
#define VID_PARENT_COUNT                     7
#define VID_OBJECT_STATUS                    10
#define VID_IS_DELETED                       30
#define VID_CHILD_COUNT                      31
#define VID_INHERIT_RIGHTS                   33
#define VID_DESTINATION_OBJECT_ID            109
#define VID_STATUS_CALCULATION_ALG           160
#define VID_STATUS_PROPAGATION_ALG           183
#define VID_FIXED_STATUS                     184
#define VID_STATUS_SHIFT                     185
// The four translations are consecutive, so VID_STATUS_TRANSLATION_1 + i reaches them for i from 0
// to 3: i = 2 gives 188, the third. The index must stop there, because 190 is already
// VID_STATUS_SINGLE_THRESHOLD.
#define VID_STATUS_TRANSLATION_1             186
#define VID_STATUS_TRANSLATION_2             187
#define VID_STATUS_TRANSLATION_3             188
#define VID_STATUS_TRANSLATION_4             189
#define VID_STATUS_SINGLE_THRESHOLD          190
// Consecutive like the translations: VID_STATUS_THRESHOLD_1 + i is valid for i from 0 to 3, and
// 191 + 3 = 194 is the last. One step more gives 195, which is VID_AGENT_PROXY.
#define VID_STATUS_THRESHOLD_1               191
#define VID_STATUS_THRESHOLD_2               192
#define VID_STATUS_THRESHOLD_3               193
#define VID_STATUS_THRESHOLD_4               194
#define VID_CREATION_TIME                    240
#define VID_TRUSTED_OBJECTS                  307
#define VID_TIMEZONE                         308
#define VID_GEOLOCATION_TYPE                 342
#define VID_GEOLOCATION_CTRL_MODE            724
#define VID_GEO_AREAS                        725
#define VID_WEB_SERVICE_PROXY                778
#define VID_DRILL_DOWN_OBJECT_ID             389
#define VID_NUM_MODULE_DATA                  476
#define VID_COUNTRY                          486
#define VID_CITY                             487
#define VID_STREET_ADDRESS                   488
#define VID_POSTCODE                         489
#define VID_ALIAS                            494
#define VID_DASHBOARDS                       528
#define VID_MAINTENANCE_MODE                 530
#define VID_OVERVIEW_DCI_COUNT               501
#define VID_TOOLTIP_DCI_COUNT                542
#define VID_FLAGS_MASK                       538
#define VID_NUM_URLS                         575
#define VID_PARTIAL_OBJECT                   595
#define VID_RESPONSIBLE_USERS_COUNT          615
#define VID_PRIMARY_ZONE_PROXY_ID            638
#define VID_BACKUP_ZONE_PROXY_ID             639
#define VID_MAINTENANCE_INITIATOR            703
#define VID_NAME_ON_MAP                      712
#define VID_COMMENTS_SOURCE                  777
#define VID_REGION                           782
#define VID_DISTRICT                         783
#define VID_LINKED_OBJECT_ID                 827
#define VID_IS_SYSTEM                        832
#define VID_PORT_STOP_COUNT                  913
#define VID_AI_HINT                          917
#define VID_MAINTENANCE_SCHEDULED            1027
#define VID_TIMEZONE_RULE                    1067
// Parents occupy the numbers from 0x3000, and VID_GROUP_MEMBER_BASE follows at 0x4000. At one
// identifier a parent that is room for 4096.
#define VID_PARENT_ID_BASE                   0x00003000
#define VID_RESPONSIBLE_USERS_BASE           0x69000000
// Equal to VID_CUSTOM_ATTRIBUTES_BASE. A message that carries custom attributes has this range
// taken and must put any further list at another base.
#define VID_LIST_BASE_7                      0x70000000
#define VID_MODULE_DATA_BASE                 0x71000000
#define VID_URL_LIST_BASE                    0x74000000
#define VID_PORT_STOP_LIST_BASE              0x77000000
// The highest base. Where int has 32 bits this literal is an unsigned int, while the bases below
// it are plain int, so VID_CHILD_ID_BASE + i is computed unsigned. Keep identifiers in an unsigned
// 32-bit type: in a signed one this value would turn negative and break range comparisons.
#define VID_CHILD_ID_BASE                    0x80000000
// The rest of a location beside its type; this code base's own.
#define VID_LATITUDE                         1930
#define VID_LONGITUDE                        1931
#define VID_ACCURACY                         1932
#define VID_GEOLOCATION_TIMESTAMP            1933
// The record count of a list reply.
#define VID_NUM_RECORDS                      174
// Server actions and alarm categories.
#define VID_ACTION_ID                        97
#define VID_ACTION_TYPE                      99
#define VID_EMAIL_SUBJECT                    101
#define VID_RCPT_ADDR                        102
#define VID_ALARM_CATEGORY_ACL               557
#define VID_CHANNEL_NAME                     654
// The action fields no peer fixed; this code base's own.
#define VID_IS_DISABLED                      2150
#define VID_ACTION_DATA                      2151
#define VID_IS_MARKDOWN                      2152
#define VID_SEND_GEOLOCATION                 2153
// Event templates, their change notifications and events; this code base's own.
#define VID_NUM_EVENTS                       69
#define VID_EVENT_ORIGIN                     1966
// Zone proxies: a zone's proxy list for clients and the proxy count of the
// zone's part of an agent's configuration; this code base's own.
#define VID_ZONE_PROXY_LIST                  1985
#define VID_ZONE_PROXY_COUNT                 1986
// Clusters: type, synchronisation networks and resources; this code base's
// own.
#define VID_CLUSTER_TYPE                     2040
#define VID_NUM_SYNC_SUBNETS                 2041
#define VID_NUM_RESOURCES                    2042
// Shares its value with VID_EPP_CONFLICT_LIST_BASE, which works as long as cluster messages and
// policy save replies stay apart. VID_NUM_SYNC_SUBNETS gives the number of networks.
#define VID_SYNC_SUBNETS_BASE                0x7B000000
// The lowest number of this code base's own range. The highest protocol number here is 1075, so
// there is a wide gap between the two kinds, and a plain number below 1900 must be treated as
// fixed from outside.
#define VID_SESSION_KEY                      1900
#define VID_SUPPORTED_ENCRYPTION             1901
#define VID_CIPHER                           1902
#define VID_SIGNATURE                        1904
// Stands among the 1900 numbers but is 618 and so one of the protocol's. It cannot be renumbered
// to fit its neighbours without losing peers that know it as 618.
#define VID_CONFIG_HINT_COUNT                618
#define VID_TASK_KEY                         1906
#define VID_TASK_IS_DISABLED                 1907
#define VID_TABLE_TITLE                      1908
#define VID_TABLE_SOURCE                     1909
#define VID_TABLE_EXTENDED_FORMAT            1910
#define VID_TABLE_NUM_COLUMNS                1911
#define VID_TABLE_NUM_ROWS                   1912
#define VID_TABLE_OFFSET                     1913
#define VID_NUM_POLL_STATES                  1914
// 0x1000 is above all the plain numbers, so the list cannot run into a single field. VID_ACL_BASE
// follows 4096 identifiers later. At one identifier an entry, entry i of the two lists sits at
// 0x1000 + i and 0x2000 + i, and an access list may have at most 4096 entries before its users
// reach the second range.
#define VID_ACL_USER_BASE                    0x00001000
#define VID_ACL_BASE                         0x00002000
// The general start for a message's first list. Table columns, item schedules, passive elements
// and asset attribute definitions all begin at this value, so a message can hold only one of them.
// A second list goes to VID_LIST_BASE_2, which is 268435456 identifiers higher.
#define VID_LIST_BASE                        0x10000000
#define VID_LIST_BASE_2                      0x20000000
#define VID_LIST_BASE_3                      0x30000000
#define VID_LIST_BASE_4                      0x40000000
#define VID_CUSTOM_ATTRIBUTES_BASE           0x70000000
// The overview list and the tooltip list have neighbouring bases, 0x01000000 apart, with the
// counts in VID_OVERVIEW_DCI_COUNT (501) and VID_TOOLTIP_DCI_COUNT (542). An object message can
// therefore carry both without their entries meeting.
#define VID_OVERVIEW_DCI_LIST_BASE           0x72000000
#define VID_TOOLTIP_DCI_LIST_BASE            0x73000000
#define VID_POLL_STATE_LIST_BASE             0x7A000000 // this code base's own
// Defined through VID_LIST_BASE, so it follows if that value ever changes. VID_TABLE_DATA_BASE
// follows VID_LIST_BASE_2 in the same way. Columns and cells need separate ranges because a table
// message carries both.
#define VID_TABLE_COLUMN_INFO_BASE           VID_LIST_BASE
#define VID_TABLE_DATA_BASE                  VID_LIST_BASE_2
// Has the same value as VID_TABLE_COLUMN_INFO_BASE, since both expand to VID_LIST_BASE. Schedules
// and table column descriptions must not be written into one message, or the later list overwrites
// or mixes with the earlier one.
#define VID_DCI_SCHEDULE_BASE                VID_LIST_BASE
// The data collection configuration sent to agents that cache values.
#define VID_NUM_NODES                        179
#define VID_EXTENDED_DCI_DATA                699
// Summary table definitions and their queries.
#define VID_TIME_FROM                        51
#define VID_TIME_TO                          52
#define VID_FILTER                           232
#define VID_SUMMARY_TABLE_ID                 444
#define VID_MENU_PATH                        445
#define VID_SUMMARY_COLUMNS            446
#define VID_TITLE                            447
#define VID_FUNCTION                         490
#define VID_DCI_NAME_PATTERN                 600
// Interface objects.
#define VID_IF_INDEX                         11
#define VID_IF_TYPE                          12
#define VID_MAC_ADDR                         113
// Counts the addresses listed from VID_IP_ADDRESS_LIST_BASE. VID_IP_ADDRESS (8) is a single field
// and cannot stand for that list.
#define VID_IP_ADDRESS_COUNT                 150
#define VID_REQUIRED_POLLS                   299
// An interface's physical position is spread over four fields with scattered numbers: chassis 659,
// module 367, PIC 660 and port 368. Copying or comparing only the adjacent pair 367 and 368 would
// confuse ports of different chassis or PICs.
#define VID_PHY_MODULE                       367
#define VID_PHY_PORT                         368
#define VID_PEER_NODE_ID                     373
#define VID_PEER_INTERFACE_ID                374
#define VID_DOT1X_PAE_STATE                  403
#define VID_DOT1X_BACKEND_STATE              404
#define VID_ADMIN_STATE                      414
#define VID_OPER_STATE                       415
#define VID_EXPECTED_STATE                   416
#define VID_PEER_PROTOCOL                    472
// Access points: their controller, domain, inventory and radios.
#define VID_STATE                            243
#define VID_VENDOR                           428
#define VID_MODEL                            429
#define VID_RADIO_COUNT                      442
#define VID_AP_INDEX                         495
#define VID_CONTROLLER_ID                    543
#define VID_WIRELESS_DOMAIN_ID               599
// Start of the radios counted by VID_RADIO_COUNT. It lies inside the range above VID_LIST_BASE_3,
// 0x04000000 higher, so a list from that general base may use at most 67108864 identifiers when
// radios are in the same message.
#define VID_RADIO_LIST_BASE                  0x34000000
#define VID_MTU                              493
#define VID_SPEED                            512
#define VID_IFTABLE_SUFFIX                   513
#define VID_PARENT_INTERFACE                 580
#define VID_INBOUND_UTILIZATION              593
#define VID_OUTBOUND_UTILIZATION             594
#define VID_VLAN_LIST                        622
#define VID_PHY_CHASSIS                      659
#define VID_PHY_PIC                          660
#define VID_IF_ALIAS                         790
#define VID_OSPF_AREA                        796
#define VID_OSPF_INTERFACE_TYPE              797
#define VID_OSPF_INTERFACE_STATE             798
#define VID_STP_PORT_STATE                   838
#define VID_PEER_LAST_UPDATED                865
#define VID_MAX_SPEED                        872
// The last base below 0x80000000. Its range holds 0x01000000 identifiers; an offset of 16777216
// would reach VID_CHILD_ID_BASE and, with a 32-bit int, overflow the signed sum.
#define VID_IP_ADDRESS_LIST_BASE             0x7F000000
// Sensors: their identity, inventory texts, gateway and Modbus unit.
#define VID_SENSOR_FLAGS                     581
#define VID_DEVICE_CLASS                     582
#define VID_DEVICE_ADDRESS                   585
#define VID_GATEWAY_NODE                     592
#define VID_SENSOR_CAPABILITIES              602
#define VID_MODBUS_UNIT_ID                   837

// Cloud domains and their resources.
#define VID_CONNECTOR_NAME                   946
#define VID_ACCOUNT_ID                       947
#define VID_CONNECTOR_CREDENTIALS            948
// Traffic observers' own fields; 1050 is also VID_USE_STARTUP_CONFIG.
#define VID_SYNC_CONFIG                      1009
#define VID_BACKEND_PRODUCT                  1012
#define VID_BACKEND_EDITION                  1013
#define VID_CONNECTION_STATE                 1014
// Observation points' own fields.
#define VID_IN_SCOPE                         1010
// The numbers of observers and observation points interleave: observers have 1009 and 1012 to
// 1014, points have 1010, 1011, 1015 and 1016. 1017 and 1018 are taken too, by the traffic query
// type and a node's observation points, so neither group can grow in place.
#define VID_LOCAL_NETWORKS                   1011
#define VID_OBSERVER_ID                      1015
#define VID_SAMPLING_RATE                    1016
#define VID_CONNECTOR_LOADED                 1050
#define VID_DISCOVERY_FILTER                 950
#define VID_REMOVAL_POLICY                   951
#define VID_GRACE_PERIOD                     952
// The discovery fields come in two runs, 950 to 952 and 956 to 958. The numbers between them
// belong elsewhere: 953 is a map's link colour source, 954 a template's exclusion group and 955
// the forced binding flag.
#define VID_LAST_DISCOVERY_STATUS            956
#define VID_LAST_DISCOVERY_TIME              957
#define VID_LAST_DISCOVERY_MESSAGE           958
#define VID_EXTERNAL_ID                      959
#define VID_RESOURCE_TYPE                    960
#define VID_CLOUD_REGION                     961
#define VID_RESOURCE_STATE                   962
#define VID_PROVIDER_STATE                   963
#define VID_LINKED_NODE_ID                   964
#define VID_CONNECTOR_DATA                   965
#define VID_NUM_TAGS                         966
// Export of collected data: which file of an export, which export kind,
// and where the request's tag patterns begin.
#define VID_EXPORT_FILE_TYPE                 1071
#define VID_EXPORT_SELECTOR                  1072
// A second name for VID_EXPORT_SELECTOR. Both write the same field, so a message that sets one and
// then the other holds two meanings under one number; a request has to use one of them.
#define VID_EXPORT_FORMAT                    1072
#define VID_EXPORT_TAGS_BASE                 0x7E000000
// The same list under a second name, equal to VID_EXPORT_TAGS_BASE. Both are written as literals,
// so a change to one has to be repeated in the other.
#define VID_TAG_PATTERN_LIST_BASE            0x7E000000
// Start of the tags counted by VID_NUM_TAGS. The tag patterns of an export request begin
// 0x01000000 higher, so tags of a resource and patterns to match them have separate ranges.
#define VID_RESOURCE_TAGS_BASE               0x7D000000

// VPN connectors: the peer gateway and the networks on both sides, the
// local ones from VID_LIST_BASE on, the remote ones right after them.
#define VID_PEER_GATEWAY                     22
// Needed before either list can be read, because the remote networks have no base of their own. If
// a network takes k identifiers and there are 3 local ones, the first remote network starts at
// VID_LIST_BASE + 3 k. A wrong local count therefore shifts the whole remote list.
#define VID_NUM_LOCAL_NETS                   161
#define VID_NUM_REMOTE_NETS                  162

// Automatic binding filters of the objects that gather others.
#define VID_AUTOBIND_FILTER                  321
#define VID_AUTOBIND_FLAGS                   625
// The second filter is not the number after the first: VID_AUTOBIND_FILTER + 1 is 322, which is
// VID_COMMIT_ONLY. It follows the flags at 625 instead, so a loop over the filters needs both
// names.
#define VID_AUTOBIND_FILTER_2                626

// Facilities, cooling zones and the rack placement of chassis.
#define VID_SETTLEMENT_LAG                   2460
#define VID_PROVIDER_ID                      2461
#define VID_COOLING_ZONE_TYPE                2462
#define VID_RATED_CAPACITY                   2463
// Racks, rooms and power domains; their passive elements are listed from
// VID_ELEMENT_LIST_BASE, ten fields each.
#define VID_TOP_BOTTOM_NUMBERING             539
#define VID_POWER_DOMAIN_TYPE                1036
#define VID_FEED_TAG                         1037
#define VID_RATED_POWER                      1038
#define VID_ROOM_TYPE                        1052
#define VID_ROOM_OUTLINE                     1053
#define VID_ROOM_AREA                        1054
#define VID_GRID_ORIGIN_X                    1055
#define VID_GRID_ORIGIN_Y                    1056
#define VID_GRID_TILE_SIZE                   1057
#define VID_GRID_LABELS                      1058
#define VID_BACKGROUND_SCALE                 1059
// Shares 1060 with VID_MULTIPART of the agent file manager. The two meet in different messages:
// here the field is a coordinate of a room's background, there it concerns a file transfer.
#define VID_BACKGROUND_X                     1060
#define VID_BACKGROUND_Y                     1061
#define VID_ROOM_X                           1062
#define VID_ROOM_Y                           1063
#define VID_ROOM_ROTATION                    1064
// Equal to VID_LIST_BASE but written as a literal, so the two do not move together. With ten
// fields an element, element 4 counted from 0 starts at 0x10000000 + 40 = 0x10000028.
#define VID_ELEMENT_LIST_BASE                0x10000000
#define VID_PHYSICAL_CONTAINER_ID 517
#define VID_RACK_IMAGE_FRONT 518
#define VID_RACK_IMAGE_REAR 613
#define VID_RACK_POSITION 519
#define VID_RACK_HEIGHT 520
#define VID_RACK_ORIENTATION 611
// Dashboards and dashboard templates beside their element list.
#define VID_DISPLAY_PRIORITY                 795
#define VID_FORCED_CONTEXT_OBJECT_ID         867
#define VID_NAME_TEMPLATE                    868

// Audit records pushed to clients.
#define VID_SESSION_ID                       209
#define VID_SUBSYSTEM                        295
#define VID_SUCCESSFUL                       296
#define VID_WORKSTATION                      297

// Mobile devices: their identity and last reported status.
#define VID_USER_ID                          35
#define VID_BATTERY_LEVEL                    427
#define VID_OS_NAME                          430
#define VID_OS_VERSION                       431
#define VID_DEVICE_ID                        433
#define VID_COMM_PROTOCOL                    583
#define VID_DIRECTION                        718
#define VID_ALTITUDE                         719

// Mobile device sessions: server information and the login.
#define VID_USER_SYS_RIGHTS                  36
#define VID_SERVER_VERSION                   121
#define VID_CLIENT_INFO                      175
#define VID_OS_INFO                          176
#define VID_CLIENT_LIBRARY_VERSION           177
#define VID_CERTIFICATE                      276

// The login reply's server state; this code base's own.
#define VID_LOGIN_USER_STATE                 1990
#define VID_DB_CONNECTION_LOST               1991
#define VID_ZONING_ENABLED                   1992
// The rest of the login reply: the server's settings for its clients and
// the reconnect token.
#define VID_LOGIN_REPLY_MARKER               254
#define VID_DCI_AGGREGATION_ENABLED          369
#define VID_STRICT_STATUS_FLOW               461
#define VID_TIMED_ALARM_ACK_ENABLED          465
#define VID_HELPDESK_LINK_ACTIVE             470
#define VID_VIEW_REFRESH_INTERVAL            473
#define VID_ALARM_LIST_DISPLAY_LIMIT         478
#define VID_COMMAND_OUTPUT_TIMEOUT           514
#define VID_SERVER_NAME                      561
#define VID_SERVER_COLOR                     562
#define VID_MESSAGE_OF_THE_DAY               563
#define VID_GRACE_LOGIN_COUNT                576
#define VID_RESPONSIBLE_USER_TAGS            791
#define VID_MAINTENANCE_PREDEFINED_PERIODS   841
#define VID_NETMAP_DEFAULT_WIDTH             842
#define VID_NETMAP_DEFAULT_HEIGHT            843
#define VID_AI_ASSISTANT_AVAILABLE           862
#define VID_TEMPLATE_REMOVAL_GRACE_PERIOD    918
// Event processing rules.
#define VID_ALARM_SEVERITY 63
#define VID_ALARM_KEY 64
#define VID_ALARM_TIMEOUT 65
#define VID_ALARM_MESSAGE 66
#define VID_RULE_GUID 67
#define VID_RULE_SOURCES 71
#define VID_RULE_EVENTS 72
#define VID_RULE_ACTIONS 73
#define VID_AI_AGENT_INSTRUCTIONS 271
#define VID_ALARM_TIMEOUT_EVENT 283
#define VID_NUM_DELETE_PSTORAGE 303
#define VID_NUM_SET_PSTORAGE 305
#define VID_DOWNTIME_TAG 330
#define VID_ALARM_CATEGORIES 555
#define VID_RCA_SCRIPT_NAME 670
#define VID_IMPACT 672
#define VID_ACTION_SCRIPT 805
// The numbers of the set and delete counts are ordered differently for the two stores. For custom
// attributes set is 806 and delete 807; for persistent storage delete is 303 and set 305, with
// VID_INSTANCE_COUNT at 304 between them. An offset that works for one store picks the wrong
// operation for the other.
#define VID_NUM_SET_CUSTOM_ATTRIBUTES 806
#define VID_NUM_DELETE_CUSTOM_ATTRIBUTES 807
#define VID_RULE_SOURCE_EXCLUSIONS 808
#define VID_NUM_TIME_FRAMES 812
#define VID_TIMER_CANCELLATIONS 829
#define VID_INCIDENT_TITLE 882
#define VID_INCIDENT_DESCRIPTION 883
#define VID_INCIDENT_DELAY 889
#define VID_INCIDENT_AI_DEPTH 901
#define VID_INCIDENT_AI_PROMPT 902
#define VID_RULE_VERSION 920
#define VID_MODIFIED_BY_GUID 922
#define VID_MODIFIED_BY_NAME 923
#define VID_RULE_MODIFIED 926
#define VID_ALARM_CATEGORY_SCRIPT 1031
#define VID_RULE_ERRORS 1033
#define VID_EPP_CHAIN_ID 1045
#define VID_NUM_CHAIN_CALLS 1046
// Another general list base, for messages that already use the lower ones. The next base in use
// above it is VID_LOCALIZED_STRINGS_BASE at 0x68000000, which leaves 402653184 identifiers.
#define VID_LIST_BASE_5 0x50000000
#define VID_CHAIN_CALL_LIST_BASE 0x79000000
// Policy chains, their saves and callers.
#define VID_NUM_RULES 74
#define VID_CHAIN_COUNT 919
#define VID_EPP_BASE_VERSION 921
#define VID_NUM_CONFLICTS 924
#define VID_NUM_DELETED_RULES 927
#define VID_NUM_RULE_VERSIONS 928
// Calls made by a rule and callers of a chain share the count number 1046 and also the list base
// 0x79000000. Nothing in the fields tells the two directions apart, so a reader must know from the
// message whether it sees calls or callers.
#define VID_NUM_CHAIN_CALLERS 1046
#define VID_EPP_CHAIN_COUNT 1047
#define VID_EPP_CHAIN_GUID 1048
#define VID_EPP_ACL_COUNT 1049
// Lies inside the range that begins at VID_LIST_BASE_4, 0x07000000 above it. A message with chain
// access lists can still use that general base, but its list there must stay under 117440512
// identifiers. The chain list follows 0x01000000 higher.
#define VID_EPP_ACL_LIST_BASE 0x47000000
#define VID_EPP_CHAIN_LIST_BASE 0x48000000
#define VID_CHAIN_CALLER_LIST_BASE 0x79000000
#define VID_EPP_DELETED_RULES_BASE 0x7A000000
// Conflicts, deleted rules and rule versions have bases 0x01000000 apart, so one save reply can
// return all three lists, with their counts in VID_NUM_CONFLICTS, VID_NUM_DELETED_RULES and
// VID_NUM_RULE_VERSIONS.
#define VID_EPP_CONFLICT_LIST_BASE 0x7B000000
#define VID_EPP_RULE_VERSIONS_BASE 0x7C000000

// Notification channel and driver lists; this code base's own.
#define VID_DRIVER_COUNT 1993
#define VID_CHANNEL_COUNT 1994
// The data word of CMD_NOTIFY; this code base's own.
#define VID_NOTIFICATION_DATA 1995

// A node creation request's settings beside the ones above.
#define VID_CREATION_FLAGS 14
#define VID_ICMP_PROXY 149
#define VID_VNC_PASSWORD 332
#define VID_VNC_PORT 333
#define VID_VNC_PROXY 334
#define VID_SSH_LOGIN 546
#define VID_SSH_PASSWORD 547
#define VID_SSH_PROXY 548
#define VID_ETHERNET_IP_PROXY 687
#define VID_ETHERNET_IP_PORT 688
// Not next to the other SSH settings, which are 546 to 548. VNC differs here: its password, port
// and proxy are the unbroken run 332 to 334, so code for one protocol cannot be copied for the
// other by shifting numbers.
#define VID_SSH_PORT 727
#define VID_MQTT_PROXY 802
#define VID_MODBUS_PROXY 835
#define VID_MODBUS_TCP_PORT 836
#define VID_ETHERNET_IP_ADDRESS 975

// Alarms.
#define VID_TAGS                             645
#define VID_ALARM_ID                         93
#define VID_ACK_BY_USER                      95
#define VID_EVENT_ID                         123
#define VID_NUM_ALARMS                       201
// One identifier for the counts of all severities together. It is no base, as the next number,
// 203, is VID_SERVER_PROCESS_WKSET.
#define VID_ALARMS_BY_SEVERITY               202
#define VID_TERMINATED_BY_USER               242
// Current and original severity are separate fields, so a change of the first does not lose the
// second. Neither is VID_ALARM_SEVERITY (63), which is the setting of an event processing rule.
#define VID_CURRENT_SEVERITY                 244
#define VID_ORIGINAL_SEVERITY                245
#define VID_HELPDESK_STATE                   246
#define VID_HELPDESK_REF                     247
#define VID_REPEAT_COUNT                     248
#define VID_NUM_COMMENTS                     409
// An alarm names the users who acknowledged, resolved and terminated it in three fields, 95, 419
// and 242. They may be three different users, so setting one must not replace another.
#define VID_RESOLVED_BY_USER                 419
// Part of an alarm's own description. An acknowledgement request uses VID_STICKY_FLAG (320)
// instead, so a handler reads 320 from the client and writes 420 when it reports the alarm.
#define VID_IS_STICKY                        420
#define VID_CATEGORY_LIST                    641
#define VID_PARENT_ALARM_ID                  669
#define VID_SUBORDINATE_ALARMS               671
#define VID_RULE_DESCRIPTION                 749
#define VID_ALARM_ID_LIST                    559
// Alarm requests: acknowledgements, comments and bulk state changes.
#define VID_STICKY_FLAG                      320
#define VID_COMMENT_ID                       410
// The plural of VID_RCC (28), for bulk requests: they name several alarms in VID_ALARM_ID_LIST,
// and a single code could not tell which of them succeeded.
#define VID_RCC_LIST                         553

// Incidents.
#define VID_MAX_RECORDS 173
#define VID_INCIDENT_ID 880
#define VID_INCIDENT_STATE 881
// An incident's title and description, 882 and 883, are declared with the event processing rules,
// because a rule can supply them too. Together with the identifier and state they form the run 880
// to 883.
#define VID_SOURCE_ALARM_ID 885
// This code base's own.
#define VID_ASSIGNED_USER_ID 2612
#define VID_CLOSED_BY_USER 2613
#define VID_RESOLVE_TIME 2614
#define VID_CLOSE_TIME 2615

// NETCONF queries run by proxy agents.
#define VID_NETCONF_DATASTORE 1019
#define VID_NETCONF_FILTER_TYPE 1020

// The server information a client reads first, and the agent configurations
// the server keeps for agents that ask before any login.
#define VID_SERVER_BUILD                     306
#define VID_TILE_SERVER_URL                  384
#define VID_DATE_FORMAT                      421
#define VID_TIME_FORMAT                      422
#define VID_SHORT_TIME_FORMAT                453
#define VID_PROTOCOL_COMPONENT_VERSIONS      496
#define VID_CONFIG_ID                        231
// The version is split into three fields. Compare major, then minor, then release as numbers:
// 4.10.0 comes after 4.9.7, which a comparison of the joined text would get the wrong way round.
#define VID_VERSION_MAJOR                    234
#define VID_VERSION_MINOR                    235
#define VID_VERSION_RELEASE                  236
// The second configuration identifier cannot follow the first at 231, since 232 is VID_FILTER and
// 233 VID_SEQUENCE_NUMBER. It comes after the three version numbers instead.
#define VID_CONFIG_ID_2                      237

// Uploads into the server's file store.
#define VID_MIB_FILE                         61

// Client requests on users, passwords and user variables.
#define VID_IS_GROUP                         39
#define VID_SEARCH_QUERY                     143
#define VID_NUM_VARIABLES                    144
#define VID_DST_USER_ID                      219
#define VID_MOVE_FLAG                        220
#define VID_OLD_PASSWORD                     349
#define VID_PASSWORD_IS_VALID                508
#define VID_PASSWORD_IS_SET                  2650

// Client requests on server configuration variables.
#define VID_NUM_VALUES                       566

// Users and groups as the user database describes them and client change requests name their fields.
#define VID_USER_FLAGS                       37
#define VID_NUM_GROUP_MEMBERS                38
#define VID_USER_FULL_NAME                   40
#define VID_USER_DESCRIPTION                 41
#define VID_NUM_GROUPS                       284
// Another member count beside VID_NUM_GROUP_MEMBERS (38). The two are independent fields, so a
// writer that fills one leaves a reader of the other without a count.
#define VID_NUM_MEMBERS                      337
#define VID_MIN_PASSWORD_LENGTH              350
#define VID_LAST_LOGIN                       351
#define VID_LAST_PASSWORD_CHANGE             352
#define VID_DISABLED_UNTIL                   353
#define VID_AUTH_FAILURES                    354
#define VID_GROUPS                           462
#define VID_LDAP_DN                          551
#define VID_LDAP_ID                          552
#define VID_USER_EMAIL                       728
#define VID_PHONE_NUMBER                     729
#define VID_2FA_METHOD_COUNT                 751
#define VID_UI_ACCESS_RULES                  847
#define VID_2FA_GRACE_LOGINS                 944
// Members are listed from here up to VID_EVENT_ARG_BASE at 0x8000. At one identifier a member that
// allows 16384 members, four times what the ranges for parents or access list users hold.
#define VID_GROUP_MEMBER_BASE                0x00004000

// Object creation, binding, deletion and forced polls of client sessions.
// 827 names the asset a new object is linked to; an object's own messages
// carry its linked asset there as VID_LINKED_OBJECT_ID.
#define VID_PARENT_ID                        78
// Together with VID_PARENT_ID names one link between two objects. An object's full sets of parents
// and children are the lists at VID_PARENT_ID_BASE and VID_CHILD_ID_BASE, so these two fields
// never stand for a whole set.
#define VID_CHILD_ID                         79
#define VID_POLL_TYPE                        107
#define VID_POLLER_MESSAGE                   108
#define VID_REMOVE_DCI                       152
#define VID_ERROR_TEXT                       259
#define VID_MAP_TYPE                         357
// The same field under the name object creation gives it.
#define VID_MAP_LAYOUT                       VID_MAP_TYPE
#define VID_SEED_OBJECTS                     359
#define VID_IF_PHYSICAL                      407
#define VID_CREATE_STATUS_DCI                408
#define VID_NUM_ASSET_PROPERTIES             813
#define VID_NEW_ASSET_LINKED_OBJECT_ID       825
#define VID_ASSET_ID                         827
#define VID_CLEAR_IP_ADDRESSES               879
#define VID_FORCE_BINDING                    955
#define VID_CANVAS_TYPE                      990
#define VID_DEPTH                            1065
#define VID_ASSET_PROPERTIES_BASE            0x76000000
#define VID_LAST_UPDATE_TIMESTAMP            833
#define VID_LAST_UPDATE_UID                  834

// The asset attribute schema and the asset property and link requests.
// Definitions of a schema message lie from VID_AM_ATTRIBUTES_BASE on, 256
// ids apart; a definition's enum values from VID_AM_ENUM_MAP_BASE on.
#define VID_AM_DATA_TYPE                     814
#define VID_AM_MANDATORY                     815
#define VID_AM_UNIQUE                        816
#define VID_AM_RANGE_MIN                     817
#define VID_AM_RANGE_MAX                     818
#define VID_AM_SYSTEM_TYPE                   819
// Number of enum values that belong to one definition. A reader needs it to know where the values
// of this definition end, since the list itself has no terminator.
#define VID_AM_ENUM_MAP_SIZE                 820
#define VID_DISPLAY_NAME                     821
#define VID_AM_ATTRIBUTE_COUNT               826
#define VID_UPDATE_IDENTIFICATION            830
// Example: definition 2 counted from 0 starts at 0x10000000 + 512 = 0x10000200, and its fields may
// have offsets 0 to 255. With that step 1048576 definitions fit below VID_AM_ENUM_MAP_BASE. A
// field offset of 256 would overwrite the first field of the next definition.
#define VID_AM_ATTRIBUTES_BASE               0x10000000
#define VID_AM_ENUM_MAP_BASE                 0x20000000

// Update notifications, subscriptions and the server's statistics.
#define VID_UPDATE_TYPE                      42
// The number is also VID_NUM_WINPERF_OBJECTS, the count of a node's Windows performance objects.
// Only the message tells which objects are counted.
#define VID_NUM_OBJECTS                      138
#define VID_OPERATION                        140
#define VID_SERVER_UPTIME                    200
#define VID_SERVER_PROCESS_WKSET             203
#define VID_SERVER_PROCESS_VMSIZE            204
#define VID_NUM_SESSIONS                     205
#define VID_QSIZE_DCI_POLLER                 287
#define VID_QSIZE_DBWRITER                   288
#define VID_QSIZE_EVENT                      289
#define VID_QSIZE_DISCOVERY                  291
// The queue sizes are not one run: 287 to 289, 291 and this one at 492. Statistics code has to
// name each queue, as a loop over neighbouring numbers would skip this one.
#define VID_QSIZE_DCI_CACHE_LOADER           492
#define VID_THRESHOLD_ID                     644
#define VID_CHECK_ID                         769

// Two-factor methods, bindings and the second step of a login.
#define VID_NEW_NAME                         657
#define VID_2FA_METHOD                       752
#define VID_2FA_RESPONSE                     753
#define VID_2FA_QR_TEXT                      787
#define VID_TRUSTED_DEVICE_TOKEN             823
#define VID_TRUSTED_DEVICES_ALLOWED          824

// Object lists, object queries and object changes of client sessions.
#define VID_MGMT_STATUS                      49
#define VID_MAP_ID                           216
#define VID_ROOT_OBJECT_ID                   480
#define VID_NUM_INPUT_FIELDS                 603
#define VID_QUERY                            617
#define VID_NUM_ORDER_FIELDS                 632
// One of three limits on results: VID_MAX_ROWS (50) goes with history reads, VID_MAX_RECORDS (173)
// with incidents and this one with object queries. A limit sent under the wrong number is simply
// not seen by the handler.
#define VID_RECORD_LIMIT                     633
#define VID_SYNC_NODE_COMPONENTS             679
#define VID_READ_ALL_FIELDS                  750
#define VID_REPORT_PROGRESS                  785
#define VID_CONTEXT_OBJECT_ID                846
#define VID_NUM_QUERY_METADATA               871
// Last values, pushed values, item information and agent queries of client
// sessions.
#define VID_NODE_LIST                        229
#define VID_DCI_LIST                         230
#define VID_EVENT_LIST                       255
#define VID_OBJECT_TOOLTIP_ONLY              443
#define VID_INCLUDE_NOVALUE_OBJECTS          481
#define VID_OVERVIEW_ONLY                    502
#define VID_NUM_LIST_VALUES                  604
// Logins and session authentication tokens.
#define VID_CLIENT_TYPE                      170
#define VID_CLIENT_ADDRESS                   452
#define VID_LANGUAGE                         479
#define VID_TOKEN_PERSISTENT                 596
#define VID_TOKEN_VALIDITY_TIME              597
#define VID_TOKEN_ID                         598
// One letter and one number away from VID_2FA_GRACE_LOGINS (944), which is a field of the user
// record. This one belongs to the login exchange. Mixing them up compiles without a warning, since
// both are plain integers.
#define VID_2FA_GRACE_LOGIN                  943
#define VID_TOKEN_SINGLE_USE                 1026
// Notification channels, event forwarders and chat bots of client sessions.
#define VID_DRIVER_CONFIGURATION             584
#define VID_MODEL_SLOT                       1005
// Data collection item lists, item changes and history reads of client sessions.
#define VID_MAX_ROWS                         50
#define VID_NEW_THRESHOLD_COUNT              55
#define VID_NEW_THRESHOLD_POSITIONS          56
#define VID_NEW_THRESHOLD_IDS                57
#define VID_SOURCE_OBJECT_ID                 109 // a copy's source; objects use it as VID_DESTINATION_OBJECT_ID
#define VID_TARGET_OBJECT_ID                 110
#define VID_COMMIT_ONLY                      322
#define VID_DATA_COLUMN                      413
#define VID_HISTORICAL_DATA_TYPE             608
#define VID_VIEW_ONLY                        668
#define VID_DELEGATE_OBJECT_ID               848
#define VID_AGGREGATION_POINTS               969
#define VID_DATA_FORMAT                      980
#define VID_AGGREGATION_FUNCTION             981
#define VID_DATA_TIER                        982
// With bit 18 the mask is 0x40000, just above the two multiplier bits. For flags of 0x60000 this
// bit is set and the multiplier bits hold 2.
#define VID_STORE_CHANGES_ONLY               103 // bit 18 of the item's flags, in a history reply
// The two bits hold a value from 0 to 3, obtained as (flags >> 16) & 3. Without the mask, bit 18
// would leak into the result: 0x60000 >> 16 is 6, while the selection is 2.
#define VID_MULTIPLIERS_SELECTION            869 // bits 16-17 of the item's flags, in a history reply

// Server log queries, server commands, the file store and the console.
#define VID_NUM_ROWS                         167
#define VID_INSTANCE_COUNT                   304
#define VID_TASK_ID                          331
#define VID_LOG_HANDLE                       338
#define VID_START_ROW                        339
#define VID_NUM_FILTERS                      341
#define VID_NUM_ORDERING_COLUMNS             345
#define VID_DESTINATION_FILE_NAME            377
#define VID_FORCE_RELOAD                     425
#define VID_EXTENSION_COUNT                  464
#define VID_NEW_FILE_NAME                    477
// Not the same as VID_NUM_INPUT_FIELDS (603), which is declared with the object queries. Both
// count input fields, so check which of them a request's handler reads.
#define VID_INPUT_FIELD_COUNT                507
#define VID_COMMAND_ID                       568
#define VID_RECORD_ID                        704
#define VID_RECORD_ID_COLUMN                 705
#define VID_OBJECT_ID_COLUMN                 706
#define VID_NUM_MASKED_FIELDS                717
#define VID_HAS_DETAIL_COLUMNS               789
#define VID_QUERY_SQL                        915
// Topology maps, network paths, server address lists and node information
// of client sessions.
#define VID_HOP_COUNT                        181
#define VID_NUM_LINKS                        214
#define VID_ADDR_LIST_TYPE                   252
#define VID_COMPONENT_ID                     253
#define VID_IS_COMPLETE                      405
#define VID_DISCOVERY_RADIUS                 426
#define VID_ADDRESS_MAP                      456
#define VID_EFFECTIVE_RIGHTS                 463
#define VID_USE_L1_TOPOLOGY                  851
// A network map's settings in its object message; the map type shares 357
// with object creation, the canvas type 990.
#define VID_LAYOUT                           358
#define VID_IMAGE                            360
#define VID_MAP_UPDATE_FAILED                383
#define VID_BACKGROUND_LATITUDE              385
// Position of the map's background, separate from VID_LATITUDE and VID_LONGITUDE. A network map is
// itself a server object and can have a location of its own, so both pairs may stand in one object
// message.
#define VID_BACKGROUND_LONGITUDE             386
#define VID_BACKGROUND_ZOOM                  387
#define VID_LINK_COLOR                       417
#define VID_LINK_ROUTING                     423
#define VID_BACKGROUND_COLOR                 424
#define VID_OBJECT_DISPLAY_MODE              506
#define VID_LINK_WIDTH                       586
#define VID_LINK_STYLE                       587
#define VID_LINK_STYLING_SCRIPT              840
#define VID_LINK_COLOR_SOURCE                953
#define VID_INITIAL_VIEW_MODE                991
#define VID_LINK_MERGE_THRESHOLD             1051
// Scripts clients run, transformation tests and background task states.
#define VID_EXECUTION_STATUS                 326
#define VID_EXECUTION_ID                     695
#define VID_RESULT_AS_MAP                    788
#define VID_DEVELOPMENT_MODE                 794
#define VID_DASHBOARD_ID                     849
#define VID_ELEMENT_INDEX                    850
#define VID_TASK_FAILURE_REASON              1007
// Node and interface details of client sessions.
#define VID_SMCLP_PROPERTIES                 62
#define VID_TRAFFIC_DCI_IDS                  863
// Address search, network credentials, persistent storage, agent packages
// and file downloads of client sessions.
#define VID_INTERFACE_ID                     362
#define VID_LOCAL_INTERFACE_ID               363
#define VID_LOCAL_NODE_ID                    364
#define VID_CONNECTION_TYPE                  418
#define VID_PSTORAGE_KEY                     301
#define VID_PSTORAGE_VALUE                   302
#define VID_PSTORAGE_COUNT                   567
#define VID_PACKAGE_ID                       126
#define VID_PACKAGE_VERSION                  127
// The package numbers 126, 127 and 129 leave out 128, which is VID_PLATFORM_NAME and is declared
// with the agent tunnel fields.
#define VID_PACKAGE_NAME                     129
#define VID_DEPLOYMENT_JOB_ID                860
#define VID_FILE_SIZE_LIMIT                  458
#define VID_EXPAND_MACROS                    605

// Agent actions, object tools and client events.
#define VID_NUM_TOOLS                        164
#define VID_TOOL_ID                          165
#define VID_TOOL_TYPE                        196
#define VID_TOOL_DATA                        197
// The tool fields 196, 197 and 199 are interrupted by 198, which is VID_COLUMNS, declared near the
// top. That number is not free for another tool field.
#define VID_TOOL_FILTER                      199
#define VID_CONFIRMATION_TEXT                250
#define VID_COMMAND_NAME                     474
#define VID_COMMAND_SHORT_NAME               475
#define VID_ORIGIN_TIMESTAMP                 726
#define VID_APPLICABLE_CLASSES               979
// The image library, categories, geo areas, report schedules and SSH
// requests of client sessions.
#define VID_CATEGORY                         75
#define VID_IMAGE_PROTECTED                  370
#define VID_IMAGE_MIMETYPE                   372
#define VID_JOB_ID                           390
#define VID_FORCE_DELETE                     720
#define VID_GEO_AREA_ID                      723
// Script compilation, configuration export and import, predefined graphs
// and stored device configuration backups.
#define VID_TRAP_LIST                        257
#define VID_IMPORT_CONTENT                   258
#define VID_GRAPH_CONFIG                     272
#define VID_NUM_GRAPHS                       273
#define VID_GRAPH_ID                         274
#define VID_SCRIPT_LIST                      497
#define VID_TOOL_LIST                        498
#define VID_SUMMARY_TABLE_LIST               500
#define VID_SERIALIZE                        509
#define VID_COMPILATION_STATUS               510
#define VID_ERROR_LINE                       511
#define VID_GRAPH_TEMPLATE                   533
#define VID_ACTION_LIST                      606
#define VID_WEB_SERVICE_DEF_LIST             722
#define VID_ASSET_ATTRIBUTE_NAMES            828
#define VID_NUM_PROBE_FAILURES               839
#define VID_SYSLOG_PARSER_RULES              876
#define VID_WINLOG_PARSER_RULES              877
#define VID_BACKUP_ID                        934
#define VID_CONFIG_IS_BINARY                 935
#define VID_RUNNING_CONFIG_SIZE              936
// Running and startup values alternate: sizes are 936 and 937, hashes 938 and 939. The startup
// field is the running one plus 1 in both pairs, so swapping two neighbours exchanges the two
// configurations and not the kind of value.
#define VID_STARTUP_CONFIG_SIZE              937
#define VID_RUNNING_CONFIG_HASH              938
#define VID_STARTUP_CONFIG_HASH              939
#define VID_STARTUP_CONFIG                   940
#define VID_LAST_CHECK_TIME                  945
#define VID_MAPPING_TABLE_LIST               968
#define VID_OTEL_PARSER_RULES                992
#define VID_NETCONF_QUERY_LIST               1032
// Concerns the choice of configuration, while VID_STARTUP_CONFIG (940) is a separate field for the
// configuration itself. The similar names are easily exchanged, and the number 1050 also has a
// meaning for cloud domains.
#define VID_USE_STARTUP_CONFIG               1050
// Lies above the radio list and below VID_LIST_BASE_4, with 0x08000000 or 134217728 identifiers to
// itself.
#define VID_COMPILER_WARNINGS_BASE           0x38000000
// Scheduled tasks, agent tunnels, channels through agents, agent policies,
// device tables and the agent file manager.
#define VID_TUNNEL_ID                        579
#define VID_PROXY_OBJECT_ID                  803
#define VID_TWO_PHASE_SETUP                  845
#define VID_FILE_GUID                        986
#define VID_MULTIPART                        1060
// AI assistant chats, tasks, memory, messages and skills.
#define VID_PROMPT                           873
#define VID_CHAT_ID                          875
// Sits in the middle of the question fields, which otherwise fill 890 to 898. The lines here are
// not in numeric order, so the gap at 894 is easily taken for a free number.
#define VID_AI_MESSAGE_TEXT                  894
#define VID_TOKENS_USED                      1074
#define VID_AI_STATUS                        1075
#define VID_LOCKED                           1041
#define VID_AI_MEMORY_SCOPE                  1068
// Qualifies VID_AI_MEMORY_SCOPE. The identifier has a meaning only together with that scope, so
// the two fields should be read and written as a pair.
#define VID_AI_MEMORY_SCOPE_ID               1069
#define VID_AI_ITEM_TYPE                     978
#define VID_FUNCTION_NAME                    916
#define VID_IS_MULTIPLE_CHOICE               891
#define VID_CONFIRMATION_TYPE                892
#define VID_QUESTION_TEXT                    893
#define VID_QUESTION_TIMEOUT                 895
#define VID_QUESTION_OPTIONS                 898
#define VID_AI_SKILL_COUNT                   976
#define VID_AI_DISABLED_EXTRAS_COUNT         977
#define VID_QUESTION_ID                      890
#define VID_POSITIVE_RESPONSE                896
#define VID_SELECTED_OPTION                  897
#define VID_AI_MESSAGE_ID                    904
#define VID_AI_MESSAGE_STATUS                908
// AI operators, their standing checks and observations.
#define VID_AI_OPERATOR_ID                   1001
#define VID_AI_OBSERVATION_ID                1002
#define VID_MIN_INTERVAL                     1003
#define VID_MAX_INTERVAL                     1004
#define VID_DAILY_TOKEN_BUDGET               1006
#define VID_COOLDOWN                         1042
#define VID_RENOTIFY_INTERVAL                1043
#define VID_INSTRUCTIONS                     1044
// Physical link requests.
#define VID_PHYSICAL_LINK_COUNT              663
#define VID_PATCH_PANEL_ID                   664
#define VID_PHYSICAL_LINK_ID                 665
// Business service checks, tickets and uptime.
#define VID_CHECK_COUNT                      768
#define VID_CHECK_TYPE                       770
// The check fields run from 768 to 771, but 769, VID_CHECK_ID, is declared with the update
// notifications. The threshold of a check follows at 772.
#define VID_RELATED_DCI                      771
#define VID_STATUS_THRESHOLD                 772
#define VID_TICKET_COUNT                     773
#define VID_BUSINESS_SERVICE_UPTIME          775
// Business services' and prototypes' own fields.
#define VID_OBJECT_STATUS_THRESHOLD          2701
// Objects and collected items have separate thresholds here, 2701 and 2702, and both differ from
// VID_STATUS_THRESHOLD (772) of a single check. A service message can therefore carry the two
// without touching any check's own value.
#define VID_DCI_STATUS_THRESHOLD             2702
#define VID_PROTOTYPE_ID                     2703
// The reporting server's configuration, data views and scheduled jobs.
#define VID_REPORT_JOB_DEFINITION            730
#define VID_DB_DRIVER                        732
#define VID_DB_SERVER                        733
#define VID_DB_NAME                          734
#define VID_DB_LOGIN                         735
#define VID_DB_PASSWORD                      736
#define VID_SMTP_SERVER                      737
#define VID_SMTP_PORT                        738
#define VID_SMTP_FROM_NAME                   739
#define VID_SMTP_FROM_ADDRESS                740
#define VID_SMTP_LOCAL_HOSTNAME              741
#define VID_SMTP_LOGIN                       742
#define VID_SMTP_PASSWORD                    743
#define VID_DATA_VIEW_REQUIRED               754
#define VID_JDBC_PROPERTIES                  858
// Apart from the other SMTP settings, 737 to 743, because 744 is already VID_PRIVATE_KEY. Code
// that copies the mail settings as a range would leave out the TLS mode.
#define VID_SMTP_TLS_MODE                    864
// Traffic observation requests.
#define VID_TRAFFIC_QUERY_TYPE               1017
