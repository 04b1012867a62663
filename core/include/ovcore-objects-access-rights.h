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
#define ACCESS_DELEGATED_READ             UINT64_C(0x00800000)
#define ACCESS_MANAGE_POLICIES            UINT64_C(0x01000000)
#define ACCESS_MANAGE_INCIDENTS           UINT64_C(0x02000000)
#define ACCESS_READ_CREDENTIALS           UINT64_C(0x04000000)
#define ACCESS_WEB_SERVICE_QUERY          UINT64_C(0x08000000)
#define ACCESS_RESTORE_CONFIG             UINT64_C(0x10000000)
// The same bit, as changes of a device's configuration ask for it.
#define ACCESS_UPLOAD_DEVICE_CONFIG       ACCESS_RESTORE_CONFIG
#define ACCESS_READ_CONFIG_BACKUP         UINT64_C(0x20000000)
// The same bit, as the NETCONF reads of a node ask for it.
#define ACCESS_READ_NETCONF               ACCESS_READ_CONFIG_BACKUP
#define ACCESS_READ_DC_CONFIG             UINT64_C(0x40000000)
#define ACCESS_EXECUTE_SCRIPT             UINT64_C(0x80000000)

// The system user (0) holds every bit.
#define ACCESS_ALL                        UINT64_MAX

// The names the request handlers use: the same bits.
#define OBJECT_ACCESS_READ                ACCESS_READ
#define OBJECT_ACCESS_MODIFY              ACCESS_MODIFY
#define OBJECT_ACCESS_CREATE              ACCESS_CREATE
#define OBJECT_ACCESS_DELETE              ACCESS_DELETE
#define OBJECT_ACCESS_READ_ALARMS         ACCESS_READ_ALARMS
#define OBJECT_ACCESS_ACL                 ACCESS_CONTROL_ACCESS
#define OBJECT_ACCESS_UPDATE_ALARMS       ACCESS_UPDATE_ALARMS
#define OBJECT_ACCESS_SEND_EVENTS         ACCESS_SEND_EVENTS
#define OBJECT_ACCESS_CONTROL             ACCESS_CONTROL
#define OBJECT_ACCESS_TERM_ALARMS         ACCESS_TERMINATE_ALARMS
#define OBJECT_ACCESS_PUSH_DATA           ACCESS_PUSH_DATA
#define OBJECT_ACCESS_CREATE_ISSUE        ACCESS_CREATE_ISSUE
#define OBJECT_ACCESS_DOWNLOAD            ACCESS_DOWNLOAD
#define OBJECT_ACCESS_UPLOAD              ACCESS_UPLOAD
#define OBJECT_ACCESS_MANAGE_FILES        ACCESS_MANAGE_FILES
#define OBJECT_ACCESS_MAINTENANCE         ACCESS_MAINTENANCE
#define OBJECT_ACCESS_READ_AGENT          ACCESS_READ_AGENT
#define OBJECT_ACCESS_READ_SNMP           ACCESS_READ_SNMP
#define OBJECT_ACCESS_SCREENSHOT          ACCESS_SCREENSHOT
#define OBJECT_ACCESS_EDIT_MAINT_JOURNAL  ACCESS_EDIT_MAINTENANCE_JOURNAL
#define OBJECT_ACCESS_CONFIGURE_AGENT     ACCESS_CONFIGURE_AGENT
#define OBJECT_ACCESS_EDIT_COMMENTS       ACCESS_EDIT_COMMENTS
#define OBJECT_ACCESS_EDIT_RESP_USERS     ACCESS_EDIT_RESPONSIBLE_USERS
// Reading an object and its values through a map or dashboard that shows it.
#define OBJECT_ACCESS_DELEGATED_READ      ACCESS_DELEGATED_READ
#define OBJECT_ACCESS_MANAGE_POLICIES     ACCESS_MANAGE_POLICIES
#define OBJECT_ACCESS_MANAGE_INCIDENTS    ACCESS_MANAGE_INCIDENTS
// Seeing a node's access credentials in the object's messages.
#define OBJECT_ACCESS_READ_CREDENTIALS    ACCESS_READ_CREDENTIALS
#define OBJECT_ACCESS_WEB_SERVICE_QUERY   ACCESS_WEB_SERVICE_QUERY
#define OBJECT_ACCESS_READ_DEVICE_BACKUP  ACCESS_READ_CONFIG_BACKUP
#define OBJECT_ACCESS_READ_DC_CONFIG      ACCESS_READ_DC_CONFIG
#define OBJECT_ACCESS_EXECUTE_SCRIPT      ACCESS_EXECUTE_SCRIPT
// clang-format on

// The one rule for every answer that carries a credential (a community, a
// password, a shared secret, a login): only a holder of the read-credentials
// right sees it. The right to modify the object is not enough, since
// changing a credential does not need knowing the one in place.
constexpr bool MayReadCredentials(uint64_t userRights)
{
   return (userRights & OBJECT_ACCESS_READ_CREDENTIALS) != 0;
}
