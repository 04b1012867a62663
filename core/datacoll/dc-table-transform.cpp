// The transformation script of a table item: it gets the collected table
// itself as $1 and changes it in place; its return value matters only when
// it is one of the DataCollection:: markers, which refuse the value.
#include "ovcore-datacoll-table.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-script-objects-vm.h"
#include "blank-script.h"

#include <ovsl-table.h>
#include <ovsl-vm.h>

DataCollectionError DCTable::transform(const std::shared_ptr<Table> &value)
{
   if (m_origin == DCI_ORIGIN_COMPUTED)
      return DCE_SUCCESS;
   if (m_compiledTransformationScript == nullptr)
      return IsBlankScript(m_transformationScriptSource.cstr()) ? DCE_SUCCESS : DCE_COLLECTION_ERROR;

   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   std::shared_ptr<OVSL_Program> program = m_compiledTransformationScript;
   ScriptVMHandle handle = CreateServerScriptVM(program.get(), owner, createDescriptorInternal());
   // A script of nothing but comments leaves the table as it is.
   if (handle.reason == SCRIPT_IS_EMPTY)
      return DCE_SUCCESS;
   if (!handle.isValid())
   {
      reportTransformationError(L"Script load error", String::format(L"Failed to load transformation script for object %ls [%u] DCI %ls [%u]",
                                                                     getOwnerName().cstr(), m_ownerId, m_name.cstr(), m_id));
      return DCE_COLLECTION_ERROR;
   }

   std::unique_ptr<OVSL_VM> vm(handle.vm);
   if (!runTransformationVM(vm.get(), OVSL_TableClass::createValue(vm.get(), value)))
      return DCE_COLLECTION_ERROR;
   OVSL_Value *result = vm->getResult();
   return result->isGuid() ? MapScriptErrorGuid(result->getValueAsGuid()) : DCE_SUCCESS;
}
