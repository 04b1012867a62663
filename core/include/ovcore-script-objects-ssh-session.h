// The script class "SSHSession": an interactive session on a device's
// command line that a script opened through a node, to run command lines,
// enter privileged mode and close. The script object holds a share of the
// channel and closes a still connected channel when it goes.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it, the channel locks itself.
#pragma once

#include <ovsl-object.h>

#include <cstdint>
#include <memory>

class OVSL_Value;
class OVSL_VM;
class SSHInteractiveChannel;

class OVSL_SSHSessionClass : public OVSL_Class
{
 public:
   OVSL_SSHSessionClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_SSHSessionClass g_ovslSSHSessionClass;

// A new object value owned by the VM, sharing the channel to the node.
OVSL_Value *CreateSSHSessionScriptObject(OVSL_VM *vm, const std::shared_ptr<SSHInteractiveChannel> &channel, uint32_t nodeId);
