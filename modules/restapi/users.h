// Users, groups, their passwords, authentication tokens and variables for
// web clients. The handlers are thin: the user database owns every record
// and its JSON form; here are the rights, the checks of input and the
// answers to the database's result codes.
#pragma once

#include "restapi.h"

#include <cstdint>

// ":name" as an account identifier, or UNREADABLE_ACCOUNT_ID when it is no
// number: 0 names the system user, so it cannot stand for a typing error.
constexpr uint32_t UNREADABLE_ACCOUNT_ID = 0xFFFFFFFF;
uint32_t GetAccountIdPlaceholder(Context *context, const wchar_t *name);

// The user of ":user-id" on the routes where a caller acts on their own
// account, and on another only as the system user or with the user
// management right. False when the request ends here, with its status in
// *status: 400 "Invalid user ID" for a group or no number, 403 without body.
bool GetOwnAccountFromRequest(Context *context, uint32_t *userId, int *status);

int H_UserList(Context *context);
int H_UserCreate(Context *context);
int H_UserDetails(Context *context);
int H_UserUpdate(Context *context);
int H_UserDelete(Context *context);
int H_UserDirectory(Context *context);

int H_UserGroupList(Context *context);
int H_UserGroupCreate(Context *context);
int H_UserGroupDetails(Context *context);
int H_UserGroupUpdate(Context *context);
int H_UserGroupDelete(Context *context);

int H_UserSetPassword(Context *context);

int H_UserTokenList(Context *context);
int H_UserTokenIssue(Context *context);
int H_UserTokenRevoke(Context *context);

int H_UserVariableList(Context *context);
int H_UserVariableGet(Context *context);
int H_UserVariableSet(Context *context);
int H_UserVariableDelete(Context *context);
