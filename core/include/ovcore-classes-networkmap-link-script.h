// The script class "NetworkMapLink" that a map's link styling and colour
// scripts see as "$link": an object over the link's container of the
// styling pass, which the pass owns while the script runs. It reads the
// link's ends and interfaces, type, texts, colour configuration, drawing
// members and data sources, and sets the name, connector names,
// interfaces, routing, width, style, colour configuration and data
// sources.
//
// Thread-safety: one instance shared by every VM; an object is used only by
// the VM of the pass that made it.
#pragma once

#include <ovsl-object.h>

class NetworkMapLinkContainer;

class OVSL_NetworkMapLinkClass : public OVSL_Class
{
 public:
   OVSL_NetworkMapLinkClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_NetworkMapLinkClass g_ovslNetworkMapLinkClass;

// A script value over the container, which stays the caller's.
OVSL_Value *CreateMapLinkScriptObject(OVSL_VM *vm, NetworkMapLinkContainer *container);
