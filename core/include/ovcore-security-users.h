// Users and groups as the rest of the server asks about them. Group
// identifiers carry GROUP_FLAG; every user belongs to GROUP_EVERYONE. Until
// the user database is built it knows the system user (0) and that group
// alone.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// clang-format off
#define GROUP_FLAG      0x40000000u
#define GROUP_EVERYONE  GROUP_FLAG
// clang-format on

// True when the user belongs to the group, directly or through nested groups.
bool CheckUserMembership(uint32_t userId, uint32_t groupId);

// The system rights of the user with those of its groups; the system user
// holds every right.
uint64_t GetEffectiveSystemRights(uint32_t userId);

// Copies the name of the user or group (at most 63 characters) into buffer,
// which holds at least 64; an unknown identifier gives "{id}" with noFail,
// else an empty text. Returns buffer.
const wchar_t *ResolveUserId(uint32_t id, wchar_t *buffer, bool noFail);
