// The script class "AssetProperties", holding its own reference to an asset.
#include "ovcore-script-objects-asset-properties.h"

#include "ovcore-objects-netobj.h"

#include <ovsl-vm.h>

// Script objects made here carry a heap-allocated shared pointer as their data: creation allocates
// it from the caller's pointer, so the script object keeps the asset alive, and deletion frees
// that holder.
OVSL_AssetPropertiesClass g_ovslAssetPropertiesClass;

OVSL_AssetPropertiesClass::OVSL_AssetPropertiesClass()
{
   setName(L"AssetProperties");
}

void OVSL_AssetPropertiesClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<std::shared_ptr<NetObj> *>(object->getData());
}

OVSL_Value *CreateAssetPropertiesObject(OVSL_VM *vm, const std::shared_ptr<NetObj> &asset)
{
   return vm->createObjectValue(&g_ovslAssetPropertiesClass, new std::shared_ptr<NetObj>(asset));
}
