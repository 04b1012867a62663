// What the object model asks of the user database, which lives in the layer
// above it: group membership for access lists and user names for the
// responsible users' events. The user database installs the directory at
// start-up. Group identifiers carry GROUP_FLAG; every user belongs to
// GROUP_EVERYONE.
//
// Thread-safety: installed on the start-up thread before any object exists;
// asking is safe from any thread.
#pragma once

#include <cstdint>

// clang-format off
#define GROUP_FLAG      0x40000000u
#define GROUP_EVERYONE  GROUP_FLAG
// clang-format on

struct UserDirectory
{
   bool (*isMember)(uint32_t userId, uint32_t groupId);
   // The name into buffer (at least 64 characters), "{id}" for an unknown
   // identifier with noFail; returns buffer.
   const wchar_t *(*resolveUserId)(uint32_t id, wchar_t *buffer, bool noFail);
};

void SetUserDirectory(const UserDirectory &directory);
// False before a directory is installed.
bool IsUserInGroup(uint32_t userId, uint32_t groupId);
// "{id}" before a directory is installed.
const wchar_t *NameOfUser(uint32_t id, wchar_t *buffer);
