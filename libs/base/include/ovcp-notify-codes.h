// Client notification codes: the code word of CMD_NOTIFY (VID_NOTIFICATION_CODE).
// Clients act on the numbers, so they never change; a code spelled two ways
// by different dialogues keeps both names for the one number. The alarm codes
// also tell module hooks what changed.
#pragma once

// clang-format off
#define NOTIFY_SHUTDOWN                      1
#define NOTIFY_ALARM_DELETED                 3
#define NOTIFY_NEW_ALARM                     4
#define NOTIFY_ALARM_CHANGED                 5
// The data word of this and NOTIFY_OBJECT_TOOL_DELETED is the tool's ID.
#define NOTIFY_OBJECT_TOOLS_CHANGED          9
#define NOTIFY_DBCONN_STATUS                 10
#define NOTIFY_ALARM_TERMINATED              11
#define NOTIFY_OBJECT_TOOL_DELETED           15
#define NOTIFY_TRAPCFG_CREATED               16
#define NOTIFY_TRAPCFG_MODIFIED              17
#define NOTIFY_TRAPCFG_DELETED               18
// The data word of the next two is the mapping table's id.
#define NOTIFY_MAPPING_TABLE_UPDATED         19
#define NOTIFY_MAPPING_TABLE_DELETED         20
#define NOTIFY_DCISUMTBL_CHANGED             21
#define NOTIFY_DCISUMTBL_DELETED             22
#define NOTIFY_FILE_STORE_CHANGED            25
#define NOTIFY_FILE_MONITORING_FAILED        26
#define NOTIFY_SESSION_KILLED                27
#define NOTIFY_PREDEFINED_GRAPHS_DELETED     28
#define NOTIFY_OBJECTS_OUT_OF_SYNC           38
#define NOTIFY_MULTIPLE_ALARMS_TERMINATED    32
#define NOTIFY_MULTIPLE_ALARMS_RESOLVED      33
#define NOTIFY_FORCE_DCI_POLL                34
// The data word is the target whose items' collected values were cleared.
#define NOTIFY_DCI_DATA_CLEARED              35
// The data word is the changed notification's id.
#define NOTIFY_UA_NOTIFICATION_CHANGED       41
#define NOTIFY_USER_AGENT_NOTIFICATION_CHANGED NOTIFY_UA_NOTIFICATION_CHANGED
#define NOTIFY_CHANNELS_CHANGED              42
// The data word of the next five is the zone.
#define NOTIFY_COMMUNITIES_CONFIG_CHANGED    44
#define NOTIFY_USM_CONFIG_CHANGED            45
#define NOTIFY_PORTS_CONFIG_CHANGED          46
#define NOTIFY_SECRET_CONFIG_CHANGED         47
#define NOTIFY_OBJECT_CATEGORY_DELETED       49
#define NOTIFY_GEO_AREA_DELETED              51
#define NOTIFY_OBJECTS_IN_SYNC               52
#define NOTIFY_SSHKEYS_MODIFIED              53
#define NOTIFY_OBJECT_QUERY_UPDATED          54
#define NOTIFY_OBJECT_QUERY_DELETED          55
#define NOTIFY_2FA_METHODS_CHANGED           56
#define NOTIFY_SSH_CREDENTIALS_CHANGED       60
#define NOTIFY_AGENT_TUNNEL_OPEN             61
#define NOTIFY_AGENT_TUNNEL_CLOSED           62
#define NOTIFY_MIB_UPDATED                   65
#define NOTIFY_EVENT_FORWARDERS_CHANGED      66
#define NOTIFY_CHAT_BOTS_CHANGED             67
// The data word of the next three is the chain ID.
#define NOTIFY_EPP_RULES_CHANGED             68
#define NOTIFY_EPP_CHAIN_CHANGED             69
#define NOTIFY_EPP_CHAIN_DELETED             70
// clang-format on
// Physical links were created, changed or deleted.
#define NOTIFY_PHYSICAL_LINKS_CHANGED        43
// A maintenance journal entry was written or edited; the data word is the
// object's id.
#define NOTIFY_MAINTENANCE_JOURNAL_CHANGED   59
