// What scripts see of the agent package store: GetAvailablePackages, under
// the right to manage packages, and its "DeploymentPackage" objects, each on
// its own copy of one package's row.
#include "ovcore-comm-packages.h"
#include "ovcore-comm-script-functions.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-security-system-rights.h"

#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-object.h>
#include <ovsl-vm.h>

#include <memory>

namespace
{
using PD = PackageDetails;
const OVSL_AttributeReader<PD> s_packageAttributes[] = {
    {"command", [](const PD &p, OVSL_VM *vm) { return vm->createValue(p.command.cstr()); }},
    {"description", [](const PD &p, OVSL_VM *vm) { return vm->createValue(p.description.cstr()); }},
    {"fileName", [](const PD &p, OVSL_VM *vm) { return vm->createValue(p.packageFile.cstr()); }},
    {"id", [](const PD &p, OVSL_VM *vm) { return vm->createValue(p.id); }},
    {"name", [](const PD &p, OVSL_VM *vm) { return vm->createValue(p.name); }},
    {"platform", [](const PD &p, OVSL_VM *vm) { return vm->createValue(p.platform); }},
    {"type", [](const PD &p, OVSL_VM *vm) { return vm->createValue(p.type); }},
    {"version", [](const PD &p, OVSL_VM *vm) { return vm->createValue(p.version); }},
};

class OVSL_DeploymentPackageClass : public OVSL_Class
{
 public:
   OVSL_DeploymentPackageClass() { setName(L"DeploymentPackage"); }

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override
   {
      return getTableAttribute(object, name, s_packageAttributes);
   }
   void onObjectDelete(OVSL_Object *object) override { delete static_cast<const PD *>(object->getData()); }
};

OVSL_DeploymentPackageClass s_deploymentPackageClass;

// Null and an absent filter both mean any; error 17 for a value with no text form.
int FilterArgument(int argc, OVSL_Value **argv, int index, const wchar_t **filter)
{
   *filter = nullptr;
   if ((index >= argc) || argv[index]->isNull())
      return OVSL_ERR_SUCCESS;
   if (!argv[index]->isString())
      return OVSL_ERR_NOT_STRING;
   *filter = argv[index]->getValueAsCString();
   return OVSL_ERR_SUCCESS;
}
} // namespace

// GetAvailablePackages([platform[, type]]): the right is asked before the arguments are
// looked at, so a script without it learns nothing from their errors either.
int F_GetAvailablePackages(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!vm->validateAccess(1, SYSTEM_ACCESS_MANAGE_PACKAGES, nullptr))
   {
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   const wchar_t *platform;
   const wchar_t *type;
   int rc = FilterArgument(argc, argv, 0, &platform);
   if (rc == OVSL_ERR_SUCCESS)
      rc = FilterArgument(argc, argv, 1, &type);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;

   std::unique_ptr<ObjectArray<PackageDetails>> packages(GetAllPackages(platform, type));
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < packages->size(); i++)
      array->append(vm->createObjectValue(&s_deploymentPackageClass, new PackageDetails(*packages->get(i))));
   *result = vm->createValue(array);
   return OVSL_ERR_SUCCESS;
}
