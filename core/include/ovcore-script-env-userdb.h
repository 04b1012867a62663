// The script classes "UserDBObject", "User" and "UserGroup": scripts see a
// user or group through a copy taken when the script object was made, so no
// script touches the user database's own objects and later changes are not
// seen. They answer identity, rights, flags and directory names, a user's
// contact and login data and a group's members (each over its own copy);
// no attribute shows credentials, password hashes, tokens or two-factor
// bindings.
//
// Thread-safety: one instance of each class shared by every VM; each script
// object holds its own copy.
#pragma once

#include <ovsl-object.h>

#include <cstdint>
#include <vector>

class OVSL_Value;
class OVSL_VM;

class OVSL_UserDBObjectClass : public OVSL_Class
{
 public:
   OVSL_UserDBObjectClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

class OVSL_UserClass : public OVSL_UserDBObjectClass
{
 public:
   OVSL_UserClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

class OVSL_UserGroupClass : public OVSL_UserDBObjectClass
{
 public:
   OVSL_UserGroupClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_UserDBObjectClass g_ovslUserDBObjectClass;
extern OVSL_UserClass g_ovslUserClass;
extern OVSL_UserGroupClass g_ovslUserGroupClass;

// A script object of class "User" or "UserGroup" for a copy of the user or
// group, or the VM's null value for an unknown ID.
OVSL_Value *GetUserDBObjectForOVSL(uint32_t id, OVSL_VM *vm);
// An array of such objects for the users and groups of the IDs that exist, in
// the order the user database gives them.
OVSL_Value *GetUserDBObjectsForOVSL(const std::vector<uint32_t> &ids, OVSL_VM *vm);
