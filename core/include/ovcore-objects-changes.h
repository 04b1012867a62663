// Change bits of a server object: each names what the next save rewrites and
// what clients are told about. The bits listed here belong to every object;
// the others of the 32 are defined by the classes that store more.
#pragma once

// The class's own table.
#define CHANGE_CLASS_DATA 0x00000001u
#define CHANGE_CUSTOM_ATTRIBUTES 0x00000002u
#define CHANGE_RELATIONS 0x00000008u
#define CHANGE_PROPERTIES 0x00000010u
#define CHANGE_ACCESS_LIST 0x00000020u
#define CHANGE_MODULE_DATA 0x00000800u
#define CHANGE_POLL_DATA 0x00100000u
#define CHANGE_DASHBOARDS 0x00200000u
#define CHANGE_RESPONSIBLE_USERS 0x02000000u
#define CHANGE_URLS 0x04000000u
#define CHANGE_PORT_STOP_LIST 0x40000000u
// After a client modification and on deletion.
#define CHANGE_ALL 0xFFFFFFFFu
