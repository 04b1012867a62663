// User and group accounts for those who manage users: listings, one
// account, creation, change and deletion. Users and groups differ only in
// their texts, the identifier's group bit and what may not be deleted, so
// one set of steps serves both.
#include "result-answers.h"
#include "users.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-sessions.h>

#include <ovrcc.h>
#include <ovtext.h>

#include <optional>
#include <string>

namespace
{
enum AccountOperation : uint32_t
{
   ACCOUNT_CREATE = 0x1,
   ACCOUNT_UPDATE = 0x2
};

// The answers to a change of the account's properties. A certificate
// mapping the database refuses (RCC_INVALID_ARGUMENT) is the client's
// error on a change as on a creation: nothing failed in the database.
const ResultAnswer USER_CHANGE_ANSWERS[] = {
    {RCC_INVALID_USER_ID, ACCOUNT_UPDATE, 404, nullptr},
    {RCC_OBJECT_ALREADY_EXISTS, ACCOUNT_UPDATE, 409, "User with this name already exists"},
    {RCC_INVALID_OBJECT_NAME, ACCOUNT_UPDATE, 400, "Invalid user name"},
    {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Invalid user properties"},
    {RCC_DB_FAILURE, ANY_OPERATION, 503, "Database failure"},
};

const ResultAnswer GROUP_CHANGE_ANSWERS[] = {
    {RCC_INVALID_USER_ID, ACCOUNT_UPDATE, 404, nullptr},
    {RCC_OBJECT_ALREADY_EXISTS, ACCOUNT_UPDATE, 409, "Group with this name already exists"},
    {RCC_INVALID_OBJECT_NAME, ACCOUNT_UPDATE, 400, "Invalid group name"},
    {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Invalid group properties"},
    {RCC_DB_FAILURE, ANY_OPERATION, 503, "Database failure"},
};

struct AccountKind
{
   bool group;
   const wchar_t *placeholder;
   const char *invalidId;
   const char *invalidName;
   const char *nameInUse;
   const ResultAnswer *changeAnswers;
   size_t changeAnswerCount;
   const char *createHandler;
   const char *updateHandler;
   const wchar_t *createdRecord;
   const wchar_t *updatedRecord;
   const wchar_t *deletedRecord;
   // The built-in account of the kind, which stays.
   uint32_t builtInId;
   const char *builtInRefusal;
};

const AccountKind USERS = {false,
                           L"user-id",
                           "Invalid user ID",
                           "Invalid user name",
                           "User with this name already exists",
                           USER_CHANGE_ANSWERS,
                           sizeof(USER_CHANGE_ANSWERS) / sizeof(USER_CHANGE_ANSWERS[0]),
                           "H_UserCreate",
                           "H_UserUpdate",
                           L"User [%u] created",
                           L"User [%u] updated",
                           L"User %ls [%u] deleted",
                           0,
                           "Cannot delete system user"};

const AccountKind GROUPS = {true,
                            L"group-id",
                            "Invalid group ID",
                            "Invalid group name",
                            "Group with this name already exists",
                            GROUP_CHANGE_ANSWERS,
                            sizeof(GROUP_CHANGE_ANSWERS) / sizeof(GROUP_CHANGE_ANSWERS[0]),
                            "H_UserGroupCreate",
                            "H_UserGroupUpdate",
                            L"User group [%u] created",
                            L"User group [%u] updated",
                            L"User group %ls [%u] deleted",
                            GROUP_EVERYONE,
                            "Cannot delete \"Everyone\" group"};

// Login names are kept to 63 characters.
constexpr size_t MAX_ACCOUNT_NAME_LENGTH = 63;

bool MayManageUsers(Context *context)
{
   return context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS);
}

bool IsGroupId(uint32_t id)
{
   return (id & GROUP_FLAG) != 0;
}

// The identifier of the kind's placeholder; false with the 400 answer
// left when it is no number or names the other kind.
bool GetAccountId(Context *context, const AccountKind &kind, uint32_t *id)
{
   *id = GetAccountIdPlaceholder(context, kind.placeholder);
   if ((*id != UNREADABLE_ACCOUNT_ID) && (IsGroupId(*id) == kind.group))
      return true;
   context->setErrorResponse(kind.invalidId);
   return false;
}

// The name of an account of the kind that is not marked deleted; none for
// any other identifier.
std::optional<std::wstring> ExistingAccountName(uint32_t id, bool group)
{
   auto copies = FindUserDBObjects({id});
   if (copies.empty() || copies[0]->isDeleted() || (copies[0]->isGroup() != group))
      return std::nullopt;
   return std::wstring(copies[0]->getName());
}

int AnswerChangeResult(Context *context, const AccountKind &kind, AccountOperation operation, uint32_t rcc)
{
   return AnswerResult(context, kind.changeAnswers, kind.changeAnswerCount, operation, rcc);
}

int ListAccounts(Context *context, bool groups)
{
   if (!MayManageUsers(context))
      return 403;
   return AnswerWithDocument(context, GetUserDatabaseObjectsAsJson(groups), 200);
}

// Every form is made under the database's lock, since a user's form names
// its groups; the one asked for is taken out of the listing of its kind.
int AnswerAccount(Context *context, const AccountKind &kind)
{
   if (!MayManageUsers(context))
      return 403;
   uint32_t id = GetAccountIdPlaceholder(context, kind.placeholder);
   if ((id == UNREADABLE_ACCOUNT_ID) || (kind.group && !IsGroupId(id)))
   {
      context->setErrorResponse(kind.invalidId);
      return 400;
   }
   json_t *accounts = GetUserDatabaseObjectsAsJson(kind.group);
   size_t index;
   json_t *account;
   json_array_foreach(accounts, index, account)
   {
      if (json_integer_value(json_object_get(account, "id")) == static_cast<json_int_t>(id))
      {
         context->setJsonResponse(account);
         break;
      }
   }
   bool found = (index < json_array_size(accounts));
   json_decref(accounts);
   return found ? 200 : 404;
}

int CreateAccount(Context *context, const AccountKind &kind)
{
   if (!MayManageUsers(context))
      return 403;
   json_t *request = RequireRequestDocument(context, kind.createHandler);
   if (request == nullptr)
      return 400;
   json_t *nameField = json_object_get(request, "name");
   if (!json_is_string(nameField))
   {
      context->setErrorResponse("Missing or invalid \"name\" field");
      return 400;
   }
   String name = String(json_string_value(nameField)).left(MAX_ACCOUNT_NAME_LENGTH);
   if (!IsValidObjectName(name, false))
   {
      context->setErrorResponse(kind.invalidName);
      return 400;
   }
   uint32_t id = 0;
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   uint32_t rcc = CreateUserDatabaseObjectStored(
       name, kind.group, [&](uint32_t newId) { return ModifyUserDatabaseObjectFromJson(newId, request, &oldValue, &newValue); }, &id);
   if (rcc != RCC_SUCCESS)
   {
      json_decref(oldValue);
      json_decref(newValue);
   }
   if (rcc == RCC_OBJECT_ALREADY_EXISTS)
   {
      context->setErrorResponse(kind.nameInUse);
      return 409;
   }
   if (rcc == RCC_INTERNAL_ERROR)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   if (rcc != RCC_SUCCESS)
      return AnswerChangeResult(context, kind, ACCOUNT_CREATE, rcc);
   context->writeAuditLogWithValues(L"SECURITY", true, 0, nullptr, newValue, kind.createdRecord, id);
   json_decref(oldValue);
   return AnswerWithDocument(context, newValue, 201);
}

int UpdateAccount(Context *context, const AccountKind &kind)
{
   if (!MayManageUsers(context))
      return 403;
   uint32_t id;
   if (!GetAccountId(context, kind, &id))
      return 400;
   json_t *request = RequireRequestDocument(context, kind.updateHandler);
   if (request == nullptr)
      return 400;
   // An account marked deleted is gone for clients, though still indexed.
   if (!ExistingAccountName(id, kind.group).has_value())
      return 404;
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   uint32_t rcc = StoreUserDatabaseChange(id, [&] { return ModifyUserDatabaseObjectFromJson(id, request, &oldValue, &newValue); });
   if (rcc != RCC_SUCCESS)
   {
      json_decref(oldValue);
      json_decref(newValue);
      return AnswerChangeResult(context, kind, ACCOUNT_UPDATE, rcc);
   }
   context->writeAuditLogWithValues(L"SECURITY", true, 0, oldValue, newValue, kind.updatedRecord, id);
   json_decref(oldValue);
   return AnswerWithDocument(context, newValue, 200);
}

// An account that does not exist, or is gone already, is answered 404
// before its deletion; a deletion the database refused leaves the account
// as it was. Groups have no sessions of their own to be in use by.
int DeleteAccount(Context *context, const AccountKind &kind)
{
   if (!MayManageUsers(context))
      return 403;
   uint32_t id;
   if (!GetAccountId(context, kind, &id))
      return 400;
   if (id == kind.builtInId)
   {
      context->setErrorResponse(kind.builtInRefusal);
      return 400;
   }
   if (!kind.group && IsLoggedIn(id))
   {
      context->setErrorResponse("User is currently logged in");
      return 409;
   }
   std::optional<std::wstring> name = ExistingAccountName(id, kind.group);
   if (!name.has_value())
      return 404;
   uint32_t rcc = DeleteUserDatabaseObjectStored(id);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, kind.changeAnswers, kind.changeAnswerCount, ANY_OPERATION, rcc);
   context->writeAuditLog(L"SECURITY", true, 0, kind.deletedRecord, name->c_str(), id);
   return 204;
}

json_t *DirectoryEntry(json_t *account, bool group)
{
   json_t *entry = json_object();
   json_object_set(entry, "id", json_object_get(account, "id"));
   json_object_set(entry, "name", json_object_get(account, "name"));
   if (!group)
      json_object_set(entry, "fullName", json_object_get(account, "fullName"));
   json_object_set_new(entry, "isGroup", json_boolean(group));
   json_object_set_new(entry, "isDisabled", json_boolean(json_is_true(json_object_get(json_object_get(account, "flags"), "disabled"))));
   return entry;
}
} // namespace

int H_UserList(Context *context)
{
   return ListAccounts(context, false);
}

int H_UserGroupList(Context *context)
{
   return ListAccounts(context, true);
}

int H_UserDirectory(Context *context)
{
   json_t *directory = json_array();
   for (bool group : {false, true})
   {
      json_t *accounts = GetUserDatabaseObjectsAsJson(group);
      size_t index;
      json_t *account;
      json_array_foreach(accounts, index, account) json_array_append_new(directory, DirectoryEntry(account, group));
      json_decref(accounts);
   }
   return AnswerWithDocument(context, directory, 200);
}

int H_UserDetails(Context *context)
{
   return AnswerAccount(context, USERS);
}

int H_UserGroupDetails(Context *context)
{
   return AnswerAccount(context, GROUPS);
}

int H_UserCreate(Context *context)
{
   return CreateAccount(context, USERS);
}

int H_UserGroupCreate(Context *context)
{
   return CreateAccount(context, GROUPS);
}

int H_UserUpdate(Context *context)
{
   return UpdateAccount(context, USERS);
}

int H_UserGroupUpdate(Context *context)
{
   return UpdateAccount(context, GROUPS);
}

int H_UserDelete(Context *context)
{
   return DeleteAccount(context, USERS);
}

int H_UserGroupDelete(Context *context)
{
   return DeleteAccount(context, GROUPS);
}
