// The script classes of assets: "Asset", which adds the asset's link, its
// component and its last change to what "NetObj" answers, and
// "AssetProperties", the asset's properties as a script object of their own
// that holds a strong reference to the asset and answers each property by
// its attribute name.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

#include <ovsl-object.h>

#include <memory>

class NetObj;
class OVSL_Value;
class OVSL_VM;

class OVSL_AssetClass : public OVSL_NetObjClass
{
 public:
   OVSL_AssetClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

class OVSL_AssetPropertiesClass : public OVSL_Class
{
 public:
   OVSL_AssetPropertiesClass();

   // Without an asset (the language's own attribute scan), a probe records
   // every attribute name of the schema.
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_AssetClass g_ovslAssetClass;
extern OVSL_AssetPropertiesClass g_ovslAssetPropertiesClass;
