// Users and groups as the rest of the server asks about them. Group
// identifiers carry GROUP_FLAG; every user belongs to GROUP_EVERYONE. Until
// the user database is built it knows the system user (0), that group and
// the names and group members it is given in memory: nothing is stored.
//
// Thread-safety: any thread; one reader/writer lock guards the users and
// groups, and no other lock is taken under it.
#pragma once

#include <ovuuid.h>

#include <cstdint>

// clang-format off
#define GROUP_FLAG      0x40000000u
#define GROUP_EVERYONE  GROUP_FLAG
// clang-format on

// A new user, or with isGroup a new group, of that name, in no group but
// Everyone; its identifier goes to *id. RCC_OBJECT_ALREADY_EXISTS when one
// of its kind has the name already.
uint32_t CreateNewUser(const wchar_t *name, bool isGroup, uint32_t *id);

// Makes the user (or group) a direct member of exactly the listed groups,
// Everyone apart, and then clears every object's inherited rights, which
// depend on membership.
void UpdateUserGroupMembership(uint32_t userId, int count, const uint32_t *groupIds);

// True when the user belongs to the group, directly or through nested groups
// (a loop of groups ends the search).
bool CheckUserMembership(uint32_t userId, uint32_t groupId);

// The system rights of the user with those of its groups; the system user
// holds every right.
uint64_t GetEffectiveSystemRights(uint32_t userId);

// Copies the name of the user or group (at most 63 characters) into buffer,
// which holds at least 64; an unknown identifier gives "{id}" with noFail,
// else an empty text. Returns buffer.
const wchar_t *ResolveUserId(uint32_t id, wchar_t *buffer, bool noFail);
// The identifier of the user (not group) with that login name; 0xFFFFFFFF
// when there is none.
uint32_t ResolveUserName(const wchar_t *name);

// The GUID of the user or group; the null GUID when it is unknown, which
// every user is until the user database keeps GUIDs.
uuid GetUserGuidById(uint32_t id);
