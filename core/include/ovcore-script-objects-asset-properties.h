// The script class "AssetProperties": the properties of an asset as a
// script object of their own, which holds a strong reference to the asset.
// So far it answers only the language's own attributes; the properties
// come with the script class of assets.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include <ovsl-object.h>

#include <memory>

class NetObj;
class OVSL_Value;
class OVSL_VM;

class OVSL_AssetPropertiesClass : public OVSL_Class
{
 public:
   OVSL_AssetPropertiesClass();

   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_AssetPropertiesClass g_ovslAssetPropertiesClass;

// A new object value on its own reference to the asset.
OVSL_Value *CreateAssetPropertiesObject(OVSL_VM *vm, const std::shared_ptr<NetObj> &asset);
