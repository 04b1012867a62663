// Users and groups as scripts see them: the common attributes, what a user
// keeps empty, a group's members, and a copy that keeps the name it had.
#include "netobj-script-fixture.h"
#include "object-script-run.h"

#include <ovcore-script-env-userdb.h>
#include <ovcore-security-users.h>

#include <ovrcc.h>
#include <ovsl-vm.h>

#include <jansson.h>

namespace
{

// Runs the script with `$u` bound to the object of user or group `id`. A lambda binds it, because
// the object has to be made in the very VM that runs the script.
std::wstring RunWithUser(const std::wstring &source, uint32_t id)
{
   return RunObjectScript(source.c_str(), nullptr, nullptr,
                          [id](OVSL_VM *vm) { vm->setGlobalVariable(OVSL_Identifier("$u"), GetUserDBObjectForOVSL(id, vm)); });
}
} // namespace

TEST_F(NetObjScriptTest, UsersAndGroupsReadFromTheirCopies)
{
   // The four texts are joined between brackets, so `[]` shows that each of them is empty, and the
   // two flags print with no space as `falsefalse`.
   EXPECT_EQ(RunWithUser(L"return classof($u) .. \" \" .. $u->name .. \" \" .. $u->isGroup .. \" [\" .. $u->email .. $u->phoneNumber .. "
                         L"$u->ldapDN .. $u->certMappingData .. \"] \" .. $u->isLDAPUser .. $u->isDeleted .. \" \" .. ($u->id == " +
                             std::to_wstring(s_viewer) + L");",
                         s_viewer),
             L"User script-viewer false [] falsefalse true");
   // Static, so that a repeated run in the same process finds the id and does not create a second
   // group of the same name; 0 means not created yet.
   static uint32_t group = 0;
   if (group == 0)
      ASSERT_EQ(CreateNewUser(L"script-group", true, &group), static_cast<uint32_t>(RCC_SUCCESS));
   UpdateUserGroupMembership(s_operator, 1, &group);
   UpdateUserGroupMembership(s_viewer, 1, &group);
   // The loop adds a class name only for the viewer, so the order of the members does not matter,
   // and a single `User` at the end also shows that the viewer is listed once.
   std::wstring members = RunWithUser(L"m = $u->members; t = classof($u) .. \" \" .. $u->isGroup .. \" \" .. (m.size == $u->memberCount); "
                                      L"foreach (x : m) if (x->name == \"script-viewer\") t = t .. \" \" .. classof(x); return t;",
                                      group);
   EXPECT_EQ(members, L"UserGroup true true User");
   EXPECT_EQ(RunWithUser(L"return $u;", 0x7FFF1234), L"null");
}

TEST_F(NetObjScriptTest, AUserObjectKeepsTheNameOfItsCopy)
{
   std::wstring source = L"return $u->name;";
   EXPECT_EQ(RunObjectScript(source.c_str(), nullptr, nullptr,
                             [](OVSL_VM *vm)
                             {
                                // The object has to be made before the rename: made after it, it
                                // would carry `renamed-viewer` and the test would prove nothing.
                                OVSL_Value *user = GetUserDBObjectForOVSL(s_viewer, vm);
                                json_t *change = json_pack("{s:s}", "name", "renamed-viewer");
                                // Both start as null, and `json_decref` ignores null, so the
                                // releases below hold even if the call sets neither.
                                json_t *before = nullptr, *after = nullptr;
                                EXPECT_EQ(ModifyUserDatabaseObjectFromJson(s_viewer, change, &before, &after),
                                          static_cast<uint32_t>(RCC_SUCCESS));
                                json_decref(change);
                                json_decref(before);
                                json_decref(after);
                                vm->setGlobalVariable(OVSL_Identifier("$u"), user);
                             }),
             L"script-viewer");
   // The user database outlives this test, and the test above expects the name `script-viewer`, so
   // the rename is undone.
   json_t *back = json_pack("{s:s}", "name", "script-viewer");
   json_t *before = nullptr, *after = nullptr;
   ModifyUserDatabaseObjectFromJson(s_viewer, back, &before, &after);
   json_decref(back);
   json_decref(before);
   json_decref(after);
}
