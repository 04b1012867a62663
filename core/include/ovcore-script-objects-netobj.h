// The script class "NetObj": scripts see a server object through it, and
// the script classes of the object classes derive from it. A script object
// holds a strong reference to its server object, released when the last
// script object on it goes.
//
// The class gives every monitored object its common attributes, then the
// object's custom attributes ("$$" names stay hidden), so a derived class
// asks this getter first and a custom attribute hides a derived attribute
// of its name. Its methods bind and test relations, force polls, change
// custom attributes and properties, switch maintenance and management and
// delete the object, each under the VM's security context, which they
// tell of every change for the audit log ("OBJECTS", "... by script").
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include <ovsl-object.h>

#include <memory>

class NetObj;

class OVSL_NetObjClass : public OVSL_Class
{
 public:
   OVSL_NetObjClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
   // The object's full JSON form, custom attributes with one "$" included.
   json_t *toJson(OVSL_Object *object, int depth) override;

   // The server object of a script object of this class or a derived one.
   static const std::shared_ptr<NetObj> &objectOf(const OVSL_Object *object);
   // Points such a script object, and those sharing its data, at another
   // one, taking over the caller's reference.
   static void moveTo(OVSL_Object *object, std::shared_ptr<NetObj> &&target);
};

extern OVSL_NetObjClass g_ovslNetObjClass;
