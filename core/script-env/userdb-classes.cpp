// The script classes of users and groups, read from copies of the user database's objects.
#include "ovcore-script-env-userdb.h"
#include "ovcore-security-userdb-objects.h"
#include "ovcore-security-users.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <optional>
#include <string>

// Gives scripts read-only views of users and groups. A lookup by id fetches copies from the user
// database, and ScriptObjectOf wraps each in a script object whose class, user or group, follows
// from the copy itself. Reading an attribute then searches the table shared by both kinds and
// after it the table of the object's own kind. The three class objects hold no data of a single
// user or group; that stays in the copy each script object owns until it is deleted.
OVSL_UserDBObjectClass g_ovslUserDBObjectClass;
OVSL_UserClass g_ovslUserClass;
OVSL_UserGroupClass g_ovslUserGroupClass;

// A script object stores a plain pointer, so it points to one of these on the heap, which in turn
// owns the copy.
typedef std::unique_ptr<UserDatabaseObject> UserDBObjectHandle;

// The cast is unchecked. It holds because the user table is read only through OVSL_UserClass,
// which ScriptObjectOf gives only to objects that are not groups.
static const User &AsUser(const UserDBObjectHandle &object)
{
   return static_cast<const User &>(*object);
}

static const Group &AsGroup(const UserDBObjectHandle &object)
{
   return static_cast<const Group &>(*object);
}

// A missing text reads as an empty string, not null, so scripts can use it as text without a check
// but cannot tell missing from empty.
static OVSL_Value *UserOptionalText(OVSL_VM *vm, const std::optional<std::wstring> &text)
{
   return vm->createValue(text.has_value() ? text->c_str() : L"");
}

// Declared ahead because the group table below refers to it, while its body needs a function
// defined near the end.
static OVSL_Value *GroupMembers(const Group &group, OVSL_VM *vm);

static const OVSL_AttributeReader<UserDBObjectHandle> s_objectAttributes[] = {
    {"description", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->getDescription()); }},
    {"flags", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->getFlags()); }},
    {"guid", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->getGuid().toString().cstr()); }},
    {"id", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->getId()); }},
    {"isDeleted", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->isDeleted()); }},
    {"isDisabled", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->isDisabled()); }},
    {"isGroup", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->isGroup()); }},
    {"isLDAPUser", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue((o->getFlags() & UF_LDAP_USER) != 0); }},
    {"isModified", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->isModified()); }},
    {"ldapDN", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return UserOptionalText(vm, o->getLdapDn()); }},
    {"ldapId", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return UserOptionalText(vm, o->getLdapId()); }},
    {"name", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->getName()); }},
    {"systemRights", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(o->getSystemRights()); }},
};

// Enumerations reach scripts as their numbers, and times as unsigned 32-bit integers.
static const OVSL_AttributeReader<UserDBObjectHandle> s_userAttributes[] = {
    {"authMethod",
     [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(AsUser(o).getAuthMethod())); }},
    {"certMappingData", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return UserOptionalText(vm, AsUser(o).getCertMappingData()); }},
    {"certMappingMethod",
     [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(AsUser(o).getCertMappingMethod())); }},
    {"disabledUntil",
     [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(static_cast<uint32_t>(AsUser(o).getDisabledUntil())); }},
    {"email", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return UserOptionalText(vm, AsUser(o).getEmail()); }},
    {"fullName", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(AsUser(o).getFullName()); }},
    {"graceLogins", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(AsUser(o).getGraceLogins()); }},
    {"is2FAExempt", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue((o->getFlags() & UF_2FA_EXEMPT) != 0); }},
    {"lastLogin",
     [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(static_cast<uint32_t>(AsUser(o).getLastLogin())); }},
    {"phoneNumber", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return UserOptionalText(vm, AsUser(o).getPhoneNumber()); }},
    {"twoFAGraceLogins",
     [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(AsUser(o).get2FAGraceLogins())); }},
};

// memberCount counts the stored ids without a lookup, while members looks them up and builds an
// object for each one returned, so it costs more to read.
static const OVSL_AttributeReader<UserDBObjectHandle> s_groupAttributes[] = {
    {"memberCount",
     [](const UserDBObjectHandle &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(AsGroup(o).getMembers().size())); }},
    {"members", [](const UserDBObjectHandle &o, OVSL_VM *vm) { return GroupMembers(AsGroup(o), vm); }},
};

OVSL_UserDBObjectClass::OVSL_UserDBObjectClass()
{
   setName(L"UserDBObject");
}

// A null pointer here means that the name is not in the shared table; the derived classes rely on
// it to go on to their own.
OVSL_Value *OVSL_UserDBObjectClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_objectAttributes);
}

// Deleting the holder made in ScriptObjectOf also destroys the copy it owns.
void OVSL_UserDBObjectClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<UserDBObjectHandle *>(object->getData());
}

OVSL_UserClass::OVSL_UserClass()
{
   setName(L"User");
}

// The shared table comes first and would win if a name stood in both. For "email" it gives null,
// so the user table answers.
OVSL_Value *OVSL_UserClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_UserDBObjectClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_userAttributes);
}

OVSL_UserGroupClass::OVSL_UserGroupClass()
{
   setName(L"UserGroup");
}

OVSL_Value *OVSL_UserGroupClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_UserDBObjectClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_groupAttributes);
}

static OVSL_Value *ScriptObjectOf(UserDBObjectHandle &&copy, OVSL_VM *vm)
{
   // Read before the move below, which leaves copy empty. The cast is needed because pointers to
   // two sibling classes have no common type in a conditional expression.
   OVSL_Class *objectClass = copy->isGroup() ? static_cast<OVSL_Class *>(&g_ovslUserGroupClass) : &g_ovslUserClass;
   return vm->createObjectValue(objectClass, new UserDBObjectHandle(std::move(copy)));
}

// An unknown id gives the script a null value, not a null pointer, so the script itself can test
// for it.
OVSL_Value *GetUserDBObjectForOVSL(uint32_t id, OVSL_VM *vm)
{
   std::vector<std::unique_ptr<UserDatabaseObject>> copies = FindUserDBObjects({id});
   if (copies.empty())
      return vm->createValue();
   return ScriptObjectOf(std::move(copies.front()), vm);
}

// The array holds what the lookup returns, in that order; when nothing is found the script gets an
// empty array, not null.
OVSL_Value *GetUserDBObjectsForOVSL(const std::vector<uint32_t> &ids, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   for (std::unique_ptr<UserDatabaseObject> &copy : FindUserDBObjects(ids))
      array->append(ScriptObjectOf(std::move(copy), vm));
   return vm->createValue(array);
}

// Runs anew at each read of "members" and goes one level deep: a group inside the group lists its
// own members only when a script asks, so groups that contain each other cause no endless
// recursion.
static OVSL_Value *GroupMembers(const Group &group, OVSL_VM *vm)
{
   return GetUserDBObjectsForOVSL(group.getMembers(), vm);
}
