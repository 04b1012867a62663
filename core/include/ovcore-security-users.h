// Users and groups as the rest of the server asks about them: the user
// database, loaded at activation and saved by the syncer. Group identifiers
// carry GROUP_FLAG; every user belongs to GROUP_EVERYONE; ID 0 is the system
// user, which holds every system right.
//
// Thread-safety: any thread; one writer-preferring reader/writer lock guards
// the users and groups, and no other lock is taken under it. Callers get
// copies, never the objects the database holds.
#pragma once

#include "ovcore-objects-user-directory.h"

#include <ovuuid.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVCPMessage;
class UserDatabaseObject;
typedef struct json_t json_t;

// A new user, or with isGroup a new group, of that name, in no group but
// Everyone; its identifier goes to *id. RCC_OBJECT_ALREADY_EXISTS when one
// of its kind has the name already.
uint32_t CreateNewUser(const wchar_t *name, bool isGroup, uint32_t *id);

// Makes the user (or group) a direct member of exactly the listed groups,
// Everyone apart, and then clears every object's inherited rights and
// refreshes the system rights of the client sessions, which depend on
// membership.
void UpdateUserGroupMembership(uint32_t userId, int count, const uint32_t *groupIds);

// True when the user belongs to the group, directly or through nested groups
// (a loop of groups ends the search).
bool CheckUserMembership(uint32_t userId, uint32_t groupId);
// Whether an entry of an access list (a user, a group or Everyone) lets the
// user in.
bool AccessListEntryAdmits(uint32_t entry, uint32_t userId);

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

// The GUID of the user or group; the null GUID when it is unknown.
uuid GetUserGuidById(uint32_t id);

// Copies of the users and groups with these IDs, in that order; unknown IDs are skipped.
std::vector<std::unique_ptr<UserDatabaseObject>> FindUserDBObjects(const std::vector<uint32_t> &ids);
// Each user and group not marked deleted as clients see it (CMD_USER_DATA
// or CMD_GROUP_DATA, request id 0), in ID order, or with ids only those,
// in that order. Filled under the read lock and sent by the caller after
// it, so that a slow client never holds up the user database.
std::vector<std::unique_ptr<OVCPMessage>> GetUserDatabaseMessages();
std::vector<std::unique_ptr<OVCPMessage>> GetUserDatabaseMessages(const std::vector<uint32_t> &ids);
// The JSON form of each user, or with groups of each group, not marked
// deleted, in ID order: a new array for the caller. It is made under the
// read lock, since a user's form names the groups that hold it.
json_t *GetUserDatabaseObjectsAsJson(bool groups);
// Marks the user or group deleted and takes a user out of every group; the
// object goes at the save that removes its rows. RCC_SUCCESS.
uint32_t DeleteUserDatabaseObject(uint32_t id);
// Applies a JSON change; on success the object's JSON before and after goes
// to the caller. A new name must be valid (RCC_INVALID_OBJECT_NAME) and held
// by no other user or group (RCC_OBJECT_ALREADY_EXISTS).
uint32_t ModifyUserDatabaseObjectFromJson(uint32_t id, const json_t *json, json_t **oldValue, json_t **newValue);
// The same for a client's change request: the ID in VID_USER_ID, the
// fields to change in the mask VID_NUM_MEMBERS.
uint32_t ModifyUserDatabaseObject(const OVCPMessage &request, json_t **oldValue, json_t **newValue);
// Calls the callback with each custom attribute of the object; nothing for an unknown ID.
void EnumerateUserDbObjectAttributes(uint32_t id, void (*callback)(const wchar_t *name, const wchar_t *value, void *context),
                                     void *context);
// Stores the attribute (an absent value as empty) and marks the object modified.
void SetUserDbObjectAttr(uint32_t id, const wchar_t *name, const wchar_t *value);

// A change of users and groups stored before it is answered, so that what
// a client is told is done survives a crash: the change runs and, when it
// gives RCC_SUCCESS, the accounts it touched (the one of that ID and each
// group whose members it changed) are written at once in one transaction
// on a pooled connection. When no connection is free in time or the
// database refuses, they are put back as they were before the change, in
// memory as in the database, and the result is RCC_DB_FAILURE; any other
// code comes as the change gave it. Stored changes and the syncer's writes
// take turns. Blocks on the database; call without the user database's lock.
uint32_t StoreUserDatabaseChange(uint32_t id, const std::function<uint32_t()> &change);
// A new user, or with isGroup a new group, stored the same way with the
// properties the step gives it (none when the step is empty); when the step
// or the write fails, the account is gone again as if never made.
uint32_t CreateUserDatabaseObjectStored(const wchar_t *name, bool isGroup, const std::function<uint32_t(uint32_t id)> &properties,
                                        uint32_t *id);
// A deletion stored the same way. The clean-ups of other subsystems run
// once the account's rows are gone, so a refused deletion leaves it whole.
uint32_t DeleteUserDatabaseObjectStored(uint32_t id);

// A clean-up another subsystem does for a deleted user or group (access
// lists of its own, stored entries of the user); called before the user
// database's lock is taken. Subsystems register theirs when the library loads.
typedef void (*UserDeletionHook)(uint32_t id);
void AddUserDeletionHook(UserDeletionHook hook);

// The full name of a user; empty for groups and unknown IDs.
std::wstring GetUserFullName(uint32_t id);
// True, with the login name (into 64 characters) and the effective rights,
// for a user that is not disabled; else false with RCC_INVALID_USER_ID (an
// unknown ID, a deleted user or a group) or RCC_ACCOUNT_DISABLED in *rcc.
bool ValidateUserId(uint32_t id, wchar_t *loginName, uint64_t *systemRights, uint32_t *rcc);
// The user's interface access rules followed by those of its groups, ";"
// between; "*" for the system user, empty for groups and unknown IDs.
std::wstring GetEffectiveUIAccessRules(uint32_t id);
// Whether the user or one of its groups asks that a login closes the
// user's other sessions.
bool IsCloseOtherSessionsRequested(uint32_t id);
// Whether two-factor authentication is enforced: for every user when the
// server says so, else for the direct members of a group that enforces it;
// never for the system user or an exempt user.
bool Is2FAEnforcedForUser(uint32_t id);
// A custom attribute of the user or group, or none.
std::optional<std::wstring> GetUserDbObjectAttr(uint32_t id, const wchar_t *name);
// The attribute as an unsigned number (decimal, "0x" hexadecimal, leading
// "0" octal); 0 when missing.
uint32_t GetUserDbObjectAttrAsULong(uint32_t id, const wchar_t *name);

// Two-factor bindings and grace logins of a user, the bindings' settings as
// their methods' drivers show them (ovcore-security-2fa.h); unknown IDs and
// groups give none, 0 or RCC_INVALID_USER_ID and change nothing.
void GetUser2FABindings(uint32_t userId, OVCPMessage *message);
json_t *GetUser2FABindingsAsJson(uint32_t userId);
std::optional<std::vector<std::wstring>> GetUserConfigured2FAMethods(uint32_t userId);
// The binding's configuration (JSON text), shared with the user; null when none.
std::shared_ptr<const std::string> GetUser2FABinding(uint32_t userId, const wchar_t *method);
// Replaces the binding only while it is still expected (the one read
// before), so that two checks of one code cannot both pass; false otherwise.
// The user is marked modified and the change announced.
bool ReplaceUser2FABinding(uint32_t userId, const wchar_t *method, const std::shared_ptr<const std::string> &expected,
                           const std::string &replacement);
// RCC_SUCCESS, RCC_INVALID_USER_ID or RCC_NO_SUCH_2FA_METHOD.
uint32_t ModifyUser2FAMethodBinding(uint32_t userId, const wchar_t *method, const std::map<std::wstring, std::wstring> &settings);
uint32_t DeleteUser2FAMethodBinding(uint32_t userId, const wchar_t *method);
// Every user's binding to the method moves to the new name; the users are
// marked modified.
void RenameUser2FABindings(const wchar_t *oldName, const wchar_t *newName);
uint32_t Get2FAGraceLogins(uint32_t userId);
// Counts down to 0; the user is marked modified either way.
void Decrease2FAGraceLogins(uint32_t userId);
void Reset2FAGraceLogins(uint32_t userId);

// A failed login of the user (a wrong password or two-factor response)
// counts toward the intruder lockout; nothing for unknown IDs and groups.
void IncreaseUserAuthFailures(uint32_t userId);

// Where changes of users and groups are announced: the client sessions set
// it. A deletion carries no object; the object is valid only during the call.
typedef void (*UserDBUpdateSender)(int code, uint32_t id, const UserDatabaseObject *object);
void SetUserDBUpdateSender(UserDBUpdateSender sender);
