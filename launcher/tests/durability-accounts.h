// Changes of users and groups made through a server's web API before a
// fault, each answered as done, and the check that the serving server holds
// them after it: a user made, its password set and changed, in a group made
// for it; another user made and disabled; a third made and deleted. The
// changed password logs in and the one before it does not.
#pragma once

#include "durability-findings.h"

#include <string>

struct AccountChanges
{
   std::string userName;
   std::string oldPassword;
   std::string password;
   uint32_t userId = 0;
   uint32_t disabledId = 0;
   uint32_t deletedId = 0;
   uint32_t groupId = 0;
   // The first change not answered as done; empty when all were.
   std::string failure;
};

// The names start with the prefix, so that runs on one database differ.
AccountChanges MakeAccountChanges(const WebEndpoint &endpoint, const std::string &token, const std::string &prefix);
void ExpectAccountChangesSurvived(const AccountChanges &changes, const RowReader &rows, const WebEndpoint &endpoint);
