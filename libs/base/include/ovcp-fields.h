// Field identifiers (VID_*) of OVCP field messages used by the server kernel
// and the message encryption. Identifiers from 1900 up are this code base's
// own assignments (no peer fixed them); all others are fixed by the protocol.
// Identifiers from 0x10000000 up are the bases of element lists, each
// element taking a fixed number of consecutive identifiers.
#pragma once

#define VID_LOGIN_NAME                       1
#define VID_PASSWORD                         2
#define VID_OBJECT_ID                        3
#define VID_FLAGS                            13
#define VID_NAME                             20
#define VID_MESSAGE                          26
#define VID_RCC                              28
#define VID_ACL_SIZE                         32
#define VID_NUM_ACTIONS                      70
#define VID_COMMENTS                         82
#define VID_PARAMETER                        85
#define VID_NUM_ARGS                         88
#define VID_SERVER_ID                        142
#define VID_COMMAND                          145
#define VID_PROTOCOL_VERSION                 146
#define VID_PUBLIC_KEY                       154
#define VID_NUM_SCRIPTS                      206
#define VID_SCRIPT_ID                        207
#define VID_SCRIPT_CODE                      208
#define VID_GUID                             222
#define VID_SCRIPT                           228
#define VID_SEQUENCE_NUMBER                  233
#define VID_AUTH_TYPE                        275
#define VID_CHALLENGE                        278
#define VID_NUM_CUSTOM_ATTRIBUTES            309
#define VID_USE_X509_KEY_FORMAT              319
#define VID_EXECUTION_RESULT                 327
#define VID_NUM_ELEMENTS                     361
#define VID_NUM_VLANS                        382
#define VID_PRIMARY_NAME                     397
#define VID_SCHEDULED_TASK_COUNT             521
#define VID_SCHEDULED_TASK_ID                522
#define VID_TASK_HANDLER                     523
#define VID_SCHEDULE                         524
#define VID_EXECUTION_TIME                   525
#define VID_TASK_HANDLER_COUNT               527
#define VID_NUM_COMPONENTS                   560
#define VID_ACTIVE_SERVER_ADDRESS            999
#define VID_SESSION_KEY                      1900
#define VID_SUPPORTED_ENCRYPTION             1901
#define VID_CIPHER                           1902
#define VID_HOSTNAME                         1903
#define VID_SIGNATURE                        1904
#define VID_CONFIG_HINT_COUNT                618
#define VID_TASK_KEY                         1906
#define VID_TASK_IS_DISABLED                 1907
#define VID_TABLE_TITLE                      1908
#define VID_TABLE_SOURCE                     1909
#define VID_TABLE_EXTENDED_FORMAT            1910
#define VID_TABLE_NUM_COLUMNS                1911
#define VID_TABLE_NUM_ROWS                   1912
#define VID_TABLE_OFFSET                     1913
#define VID_ACL_BASE                         0x00002000
#define VID_LIST_BASE                        0x10000000
#define VID_LIST_BASE_2                      0x20000000
#define VID_CUSTOM_ATTRIBUTES_BASE           0x70000000
#define VID_TABLE_COLUMN_INFO_BASE           VID_LIST_BASE
#define VID_TABLE_DATA_BASE                  VID_LIST_BASE_2
