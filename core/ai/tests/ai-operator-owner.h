// A user who may own AI operators, for the tests of the operator store and
// of what scripts read of operators: a new user of the loaded user
// database holding the AI assistant right (or the rights given), and
// changes of such a user in the JSON form of the user database; and a new
// operator of such an owner.
#pragma once

#include <ovcore-ai-operators.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovrcc.h>

#include <jansson.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// Takes over the update.
inline void ModifyTestUser(uint32_t id, json_t *update)
{
   json_t *before = nullptr;
   json_t *after = nullptr;
   ASSERT_EQ(ModifyUserDatabaseObjectFromJson(id, update, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(update);
   json_decref(before);
   json_decref(after);
}

inline void SetTestUserRights(uint32_t id, uint64_t rights)
{
   ModifyTestUser(id, json_pack("{s:I}", "systemRights", static_cast<json_int_t>(rights)));
}

inline void CreateAIOperatorOwner(const wchar_t *name, uint32_t *owner, uint64_t rights = SYSTEM_ACCESS_AI_ASSISTANT)
{
   ASSERT_EQ(CreateNewUser(name, false, owner), static_cast<uint32_t>(RCC_SUCCESS));
   SetTestUserRights(*owner, rights);
}

inline std::shared_ptr<AIOperatorInstance> NewAIOperatorOf(uint32_t owner, const char *name)
{
   json_t *request = json_pack("{s:s,s:I}", "name", name, "ownerUserId", static_cast<json_int_t>(owner));
   uint32_t id = 0;
   EXPECT_EQ(CreateAIOperatorInstance(request, owner, &id), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(request);
   return GetAIOperatorInstance(id);
}
