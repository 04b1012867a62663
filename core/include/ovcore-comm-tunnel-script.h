// The script class "Tunnel" of agent tunnels: what the agent reported about
// itself when the tunnel came up, and the method that binds an unbound
// inbound tunnel to a node. A script object holds a shared reference to the
// tunnel, so the tunnel outlives its closing while a script holds it.
//
// Binding asks the modify right on the node and the system right to manage
// tunnels of the VM's security context, binds on behalf of the context's
// user and leaves an audit record; a VM without a context (the tunnel hook
// scripts) binds unrestricted.
//
// Thread-safety: one instance shared by every VM, as all script classes;
// the tunnel's fields are written before it is registered and then only
// read.
#pragma once

#include <ovsl-object.h>

#include <memory>

class AgentTunnel;

class OVSL_TunnelClass : public OVSL_Class
{
 public:
   OVSL_TunnelClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_TunnelClass g_ovslTunnelClass;

// A new object value owned by the VM on a reference of its own.
OVSL_Value *CreateTunnelScriptObject(OVSL_VM *vm, const std::shared_ptr<AgentTunnel> &tunnel);
