// The script class "NetObj": scripts see a server object through it, and
// the script classes of the object classes derive from it. A script object
// holds a strong reference to its server object, released when the last
// script object on it goes.
//
// So far the class answers the language's common attributes and the
// object's custom attributes ("$$" names stay hidden); the object's own
// attributes and methods come with the script bindings.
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

   // The server object of a script object of this class or a derived one.
   static const std::shared_ptr<NetObj> &objectOf(const OVSL_Object *object);
   // Points such a script object, and those sharing its data, at another
   // one, taking over the caller's reference.
   static void moveTo(OVSL_Object *object, std::shared_ptr<NetObj> &&target);
};

extern OVSL_NetObjClass g_ovslNetObjClass;
