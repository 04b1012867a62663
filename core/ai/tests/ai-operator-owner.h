// A user who may own AI operators, for the tests of the operator store and
// of what scripts read of operators: a new user of the loaded user
// database holding the AI assistant right.
#pragma once

#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovrcc.h>

#include <jansson.h>

#include <gtest/gtest.h>

#include <cstdint>

inline void CreateAIOperatorOwner(const wchar_t *name, uint32_t *owner)
{
   ASSERT_EQ(CreateNewUser(name, false, owner), static_cast<uint32_t>(RCC_SUCCESS));
   json_t *update = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(SYSTEM_ACCESS_AI_ASSISTANT));
   json_t *before = nullptr;
   json_t *after = nullptr;
   ASSERT_EQ(ModifyUserDatabaseObjectFromJson(*owner, update, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(update);
   json_decref(before);
   json_decref(after);
}
