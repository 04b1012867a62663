// A test user holding exactly the given system rights, for tests of the
// rights that script functions ask of the server as a whole.
#pragma once

#include <ovcore-security-users.h>

#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

inline uint32_t CreateUserWithSystemRights(const wchar_t *login, uint64_t rights)
{
   uint32_t user = 0;
   EXPECT_EQ(CreateNewUser(login, false, &user), static_cast<uint32_t>(RCC_SUCCESS));
   char request[64];
   snprintf(request, sizeof(request), "{\"systemRights\":\"0x%" PRIX64 "\"}", rights);
   json_t *json = json_loads(request, 0, nullptr);
   json_t *before = nullptr;
   json_t *after = nullptr;
   EXPECT_EQ(ModifyUserDatabaseObjectFromJson(user, json, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(json);
   json_decref(before);
   json_decref(after);
   return user;
}
