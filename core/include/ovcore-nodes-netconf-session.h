// The script class "NETCONFSession": NETCONF operations that a script sends
// to a node's device through the node's NETCONF proxy agent (get,
// get-config, edit-config, commit, discard-changes and RPCs of the script's
// own), with the last failure's message as an attribute. It holds no
// session of its own, so session-scoped operations are refused.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it.
#pragma once

#include <ovsl-object.h>

#include <memory>

class Node;
class OVSL_Value;
class OVSL_VM;

class OVSL_NetconfSessionClass : public OVSL_Class
{
 public:
   OVSL_NetconfSessionClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_NetconfSessionClass g_ovslNetconfSessionClass;

// A new object value owned by the VM, bound to the node; nothing is opened.
OVSL_Value *CreateNetconfSessionScriptObject(OVSL_VM *vm, const std::shared_ptr<Node> &node);
