// System access rights: the bits of the 64-bit mask every user and group
// carries, for rights over the server as a whole rather than one object. A
// user's effective mask is the OR of its own and its groups' masks; the
// system user holds every bit whatever is stored. Bits missing here are
// either tested by nobody or defined by their own subsystem (mobile device
// login, scheduled tasks) with the values they have always had.
#pragma once

#include <cstdint>

// clang-format off
#define SYSTEM_ACCESS_MANAGE_USERS             UINT64_C(0x1)
#define SYSTEM_ACCESS_SERVER_CONFIG            UINT64_C(0x2)
#define SYSTEM_ACCESS_CONFIGURE_TRAPS          UINT64_C(0x4)
#define SYSTEM_ACCESS_VIEW_EVENT_DB            UINT64_C(0x10)
#define SYSTEM_ACCESS_EDIT_EVENT_DB            UINT64_C(0x20)
#define SYSTEM_ACCESS_EPP                      UINT64_C(0x40)
#define SYSTEM_ACCESS_MANAGE_ACTIONS           UINT64_C(0x80)
#define SYSTEM_ACCESS_DELETE_ALARMS            UINT64_C(0x100)
#define SYSTEM_ACCESS_MANAGE_PACKAGES          UINT64_C(0x200)
#define SYSTEM_ACCESS_VIEW_EVENT_LOG           UINT64_C(0x400)
#define SYSTEM_ACCESS_MANAGE_TOOLS             UINT64_C(0x800)
#define SYSTEM_ACCESS_MANAGE_SCRIPTS           UINT64_C(0x1000)
// The rights the server logs require of their readers: the trap log and the
// audit log (its log view and its pushed records).
#define SYSTEM_ACCESS_VIEW_TRAP_LOG            UINT64_C(0x2000)
#define SYSTEM_ACCESS_VIEW_AUDIT_LOG           UINT64_C(0x4000)
#define SYSTEM_ACCESS_MANAGE_AGENT_CFG         UINT64_C(0x8000)
#define SYSTEM_ACCESS_PERSISTENT_STORAGE       UINT64_C(0x10000)
#define SYSTEM_ACCESS_SEND_NOTIFICATION        UINT64_C(0x20000)
#define SYSTEM_ACCESS_MANAGE_TUNNELS           UINT64_C(0x80000)
#define SYSTEM_ACCESS_READ_SERVER_FILES        UINT64_C(0x100000)
#define SYSTEM_ACCESS_SERVER_CONSOLE           UINT64_C(0x200000)
#define SYSTEM_ACCESS_MANAGE_SERVER_FILES      UINT64_C(0x400000)
#define SYSTEM_ACCESS_MANAGE_MAPPING_TBLS      UINT64_C(0x800000)
#define SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS      UINT64_C(0x1000000)
#define SYSTEM_ACCESS_REPORTING_SERVER         UINT64_C(0x2000000)
#define SYSTEM_ACCESS_MANAGE_AI_TASKS          UINT64_C(0x4000000)
#define SYSTEM_ACCESS_MANAGE_IMAGE_LIB         UINT64_C(0x8000000)
#define SYSTEM_ACCESS_UNLINK_ISSUES            UINT64_C(0x10000000)
#define SYSTEM_ACCESS_VIEW_SYSLOG              UINT64_C(0x20000000)
// Configuration repositories: bit 36 lists and changes them, bit 37 lists.
#define SYSTEM_ACCESS_MANAGE_REPOSITORIES      UINT64_C(0x1000000000)
#define SYSTEM_ACCESS_READ_REPOSITORIES        UINT64_C(0x2000000000)
#define SYSTEM_ACCESS_VIEW_ALL_ALARMS          UINT64_C(0x4000000000)
#define SYSTEM_ACCESS_SETUP_TCP_PROXY          UINT64_C(0x10000000000)
#define SYSTEM_ACCESS_IMPORT_CONFIGURATION     UINT64_C(0x20000000000)
#define SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS UINT64_C(0x40000000000)
#define SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS  UINT64_C(0x80000000000)
#define SYSTEM_ACCESS_OBJECT_CATEGORIES        UINT64_C(0x100000000000)
#define SYSTEM_ACCESS_GEO_AREAS                UINT64_C(0x200000000000)
#define SYSTEM_ACCESS_SSH_KEY_CONFIGURATION    UINT64_C(0x400000000000)
#define SYSTEM_ACCESS_MANAGE_OBJECT_QUERIES    UINT64_C(0x800000000000)
#define SYSTEM_ACCESS_2FA_METHODS              UINT64_C(0x1000000000000)
#define SYSTEM_ACCESS_ASSET_MANAGEMENT         UINT64_C(0x2000000000000)
#define SYSTEM_ACCESS_NETWORK_SEARCH           UINT64_C(0x10000000000000)
#define SYSTEM_ACCESS_AI_ASSISTANT             UINT64_C(0x20000000000000)
#define SYSTEM_ACCESS_AI_CONFIGURATION         UINT64_C(0x40000000000000)
#define SYSTEM_ACCESS_ACTIVE_DISCOVERY         UINT64_C(0x200000000000000)
#define SYSTEM_ACCESS_AI_OPERATORS             UINT64_C(0x400000000000000)
// Scripts run for the user may send HTTP requests of their own.
#define SYSTEM_ACCESS_SCRIPT_HTTP_REQUESTS     UINT64_C(0x800000000000000)
// clang-format on
