// Rights a user or group holds on an object, one bit each in a 64-bit mask;
// a request is granted only when every bit it asks for is held.
#pragma once

#include <cstdint>

// clang-format off
#define ACCESS_READ                       UINT64_C(0x00000001)
#define ACCESS_MODIFY                     UINT64_C(0x00000002)
#define ACCESS_CREATE                     UINT64_C(0x00000004)
#define ACCESS_DELETE                     UINT64_C(0x00000008)
#define ACCESS_READ_ALARMS                UINT64_C(0x00000010)
#define ACCESS_CONTROL_ACCESS             UINT64_C(0x00000020)
#define ACCESS_UPDATE_ALARMS              UINT64_C(0x00000040)
#define ACCESS_SEND_EVENTS                UINT64_C(0x00000080)
#define ACCESS_CONTROL                    UINT64_C(0x00000100)
#define ACCESS_TERMINATE_ALARMS           UINT64_C(0x00000200)
#define ACCESS_PUSH_DATA                  UINT64_C(0x00000400)
#define ACCESS_CREATE_ISSUE               UINT64_C(0x00000800)
#define ACCESS_DOWNLOAD                   UINT64_C(0x00001000)
#define ACCESS_UPLOAD                     UINT64_C(0x00002000)
#define ACCESS_MANAGE_FILES               UINT64_C(0x00004000)
#define ACCESS_MAINTENANCE                UINT64_C(0x00008000)
#define ACCESS_READ_AGENT                 UINT64_C(0x00010000)
#define ACCESS_READ_SNMP                  UINT64_C(0x00020000)
#define ACCESS_SCREENSHOT                 UINT64_C(0x00040000)
#define ACCESS_EDIT_MAINTENANCE_JOURNAL   UINT64_C(0x00080000)
#define ACCESS_CONFIGURE_AGENT            UINT64_C(0x00100000)
#define ACCESS_EDIT_COMMENTS              UINT64_C(0x00200000)
#define ACCESS_EDIT_RESPONSIBLE_USERS     UINT64_C(0x00400000)
#define ACCESS_READ_DC_DATA               UINT64_C(0x00800000)
#define ACCESS_MANAGE_POLICIES            UINT64_C(0x01000000)
#define ACCESS_MANAGE_INCIDENTS           UINT64_C(0x02000000)
#define ACCESS_WEB_SERVICE_QUERY          UINT64_C(0x08000000)
#define ACCESS_RESTORE_CONFIG             UINT64_C(0x10000000)
#define ACCESS_READ_CONFIG_BACKUP         UINT64_C(0x20000000)
// The same bit, as the NETCONF reads of a node ask for it.
#define ACCESS_READ_NETCONF               ACCESS_READ_CONFIG_BACKUP
#define ACCESS_READ_DC_CONFIG             UINT64_C(0x40000000)
#define ACCESS_EXECUTE_SCRIPT             UINT64_C(0x80000000)

// The system user (0) holds every bit.
#define ACCESS_ALL                        UINT64_MAX

// The name the scheduler asks for before a maintenance task.
#define OBJECT_ACCESS_MAINTENANCE         ACCESS_MAINTENANCE
// clang-format on
