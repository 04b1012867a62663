// This folder's entries in the object class registry: what the console dump
// adds for assets.
#include "ovcore-business-asset.h"
#include "ovcore-business.h"
#include "ovcore-objects-class-registry.h"

#include <ovsrvconsole.h>

static void DumpAsset(ServerConsole *console, const NetObj &object)
{
   const Asset &asset = static_cast<const Asset &>(object);
   console->printf(L"   Linked object.......: %u\n", asset.getLinkedObjectId());
   asset.dumpProperties(console);
}

void RegisterBusinessObjectClasses()
{
   ObjectClassEntry asset{OBJECT_ASSET};
   asset.dumpProperties = DumpAsset;
   RegisterObjectClass(asset);
}
