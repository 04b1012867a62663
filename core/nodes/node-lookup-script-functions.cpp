// The script functions that find monitored objects, under the read right
// of the script's user and the trusted-objects check.
#include "ovcore-nodes-lookup-script-functions.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-nodes-identity-lookups.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-script-objects-netobj.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <memory>

namespace
{
const wchar_t LOOKUP_DEBUG_TAG[] = L"ovsl.objects";

typedef std::shared_ptr<NetObj> (*LookupRule)(OVSL_Value *search);

bool MayRead(OVSL_VM *vm, const std::shared_ptr<NetObj> &object)
{
   return vm->validateAccess(0, OBJECT_ACCESS_READ, object.get());
}

// The monitored object behind a script object of a NetObj class, or null
// when the object carries none.
std::shared_ptr<NetObj> NativeObjectOf(OVSL_Value *value)
{
   OVSL_Object *object = value->getValueAsObject();
   return ((object != nullptr) && (object->getData() != nullptr)) ? OVSL_NetObjClass::objectOf(object) : nullptr;
}

const wchar_t *NameOf(const std::shared_ptr<NetObj> &object)
{
   return (object != nullptr) ? object->getName() : L"null";
}

uint32_t IdOf(const std::shared_ptr<NetObj> &object)
{
   return (object != nullptr) ? object->getId() : 0;
}

int NullResult(OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int ObjectResult(const std::shared_ptr<NetObj> &object, OVSL_Value **result, OVSL_VM *vm)
{
   *result = object->createOVSLObject(vm);
   return OVSL_ERR_SUCCESS;
}

// Tests an optional current-object argument: null, or an object of the
// named script class or one derived from it.
int CurrentObjectArgument(OVSL_Value *value, const wchar_t *className, std::shared_ptr<NetObj> *current)
{
   if (value->isNull())
      return OVSL_ERR_SUCCESS;
   if (!value->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!value->getValueAsObject()->getClass()->isInstanceOf(className))
      return OVSL_ERR_BAD_CLASS;
   *current = NativeObjectOf(value);
   return OVSL_ERR_SUCCESS;
}

std::shared_ptr<NetObj> AccessPointByMac(OVSL_Value *search)
{
   MacAddress mac = MacAddress::parse(search->getValueAsCString(), false);
   return mac.isValid() ? FindAccessPointByMAC(mac) : nullptr;
}

std::shared_ptr<NetObj> NodeByMac(OVSL_Value *search)
{
   MacAddress mac = MacAddress::parse(search->getValueAsCString(), false);
   return mac.isValid() ? FindNodeByMAC(mac) : nullptr;
}

std::shared_ptr<NetObj> NodeByAgentId(OVSL_Value *search)
{
   uuid agentId = uuid::parse(search->getValueAsCString());
   return !agentId.isNull() ? FindNodeByAgentId(agentId) : nullptr;
}

std::shared_ptr<NetObj> ObjectByGuid(OVSL_Value *search)
{
   uuid guid = uuid::parse(search->getValueAsCString());
   return !guid.isNull() ? FindObjectByGUID(guid, -1) : nullptr;
}

// Zone 0 first, then any zone. The lookup itself refuses unset, loopback,
// multicast and higher, and link-local addresses before it reads an index.
std::shared_ptr<NetObj> NodeByAddress(OVSL_Value *search)
{
   InetAddress address = InetAddress::parse(search->getValueAsCString());
   return address.isValid() ? FindNodeByIP(0, true, address) : nullptr;
}

std::shared_ptr<NetObj> NodeBySysName(OVSL_Value *search)
{
   const wchar_t *sysName = search->getValueAsCString();
   return (*sysName != 0) ? FindNodeBySysName(sysName) : nullptr;
}

// An integer names an identifier (its low 32 bits), any other text a name.
std::shared_ptr<NetObj> ObjectByNameOrId(OVSL_Value *search, int objectClass)
{
   return search->isInteger() ? FindObjectById(search->getValueAsUInt32(), objectClass)
                              : FindObjectByName(search->getValueAsCString(), objectClass);
}

std::shared_ptr<NetObj> AnyObjectByNameOrId(OVSL_Value *search)
{
   return ObjectByNameOrId(search, -1);
}

// The seven Find functions: (search value[, current object]).
int FindForScript(const char *function, LookupRule rule, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if ((argc == 2) && !argv[1]->isNull() && !argv[1]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   bool checkTrust = IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS);

   std::shared_ptr<NetObj> found = rule(argv[0]);
   if ((found == nullptr) || !MayRead(vm, found))
      return NullResult(result, vm);
   if (!checkTrust)
      return ObjectResult(found, result, vm);

   std::shared_ptr<NetObj> current;
   if ((argc == 2) && argv[1]->isObject())
   {
      int rc = CurrentObjectArgument(argv[1], L"NetObj", &current);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
   }
   if ((current != nullptr) && found->isTrustedObject(current->getId()))
      return ObjectResult(found, result, vm);
   ovlog_debug_tag(LOOKUP_DEBUG_TAG, 4, L"%hs('%ls', %ls [%u]): object %ls [%u] found but trusted object check failed", function,
                   argv[0]->getValueAsCString(), NameOf(current), IdOf(current), found->getName(), found->getId());
   return NullResult(result, vm);
}
} // namespace

int F_FindAccessPointByMACAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FindForScript("FindAccessPointByMACAddress", AccessPointByMac, argc, argv, result, vm);
}

int F_FindNodeByAgentId(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FindForScript("FindNodeByAgentId", NodeByAgentId, argc, argv, result, vm);
}

int F_FindNodeByIPAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FindForScript("FindNodeByIPAddress", NodeByAddress, argc, argv, result, vm);
}

int F_FindNodeByMACAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FindForScript("FindNodeByMACAddress", NodeByMac, argc, argv, result, vm);
}

int F_FindNodeBySysName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FindForScript("FindNodeBySysName", NodeBySysName, argc, argv, result, vm);
}

int F_FindObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FindForScript("FindObject", AnyObjectByNameOrId, argc, argv, result, vm);
}

int F_FindObjectByGUID(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FindForScript("FindObjectByGUID", ObjectByGuid, argc, argv, result, vm);
}

// FindNodeObject(current node, name or identifier)
int F_FindNodeObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> current;
   int rc = CurrentObjectArgument(argv[0], L"Node", &current);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   bool checkTrust = IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS);

   std::shared_ptr<NetObj> node = ObjectByNameOrId(argv[1], OBJECT_NODE);
   if ((node == nullptr) || !MayRead(vm, node))
      return NullResult(result, vm);
   if (!checkTrust || ((current != nullptr) && node->isTrustedObject(current->getId())))
      return ObjectResult(node, result, vm);
   ovlog_debug_tag(LOOKUP_DEBUG_TAG, 4, L"OVSL::FindNodeObject(%ls [%u], '%ls'): access denied for node %ls [%u]", NameOf(current),
                   IdOf(current), argv[1]->getValueAsCString(), node->getName(), node->getId());
   return NullResult(result, vm);
}

// GetServerNode([current node]): a refused read and a failed trust check
// both end in the "access denied" line.
int F_GetServerNode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   std::shared_ptr<NetObj> current;
   if (argc == 1)
   {
      int rc = CurrentObjectArgument(argv[0], L"Node", &current);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
   }
   bool checkTrust = IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS);

   std::shared_ptr<NetObj> serverNode = FindObjectById(g_dwMgmtNode, OBJECT_NODE);
   if (serverNode == nullptr)
      return NullResult(result, vm);
   if (MayRead(vm, serverNode) && (!checkTrust || ((current != nullptr) && serverNode->isTrustedObject(current->getId()))))
      return ObjectResult(serverNode, result, vm);
   ovlog_debug_tag(LOOKUP_DEBUG_TAG, 5, L"OVSL::GetServerNode(%ls [%u]): access denied for node %ls [%u]", NameOf(current), IdOf(current),
                   serverNode->getName(), serverNode->getId());
   return NullResult(result, vm);
}

// GetAllNodes([current object]): the readable nodes that trust the current
// object, in the order of the node index.
int F_GetAllNodes(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   std::shared_ptr<NetObj> current;
   if (argc == 1)
   {
      if (!argv[0]->isObject())
         return OVSL_ERR_NOT_OBJECT;
      int rc = CurrentObjectArgument(argv[0], L"NetObj", &current);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
   }
   bool checkTrust = IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS);

   auto nodes = new OVSL_Array(vm);
   if ((argc == 1) || !checkTrust)
   {
      std::unique_ptr<SharedObjectArray<NetObj>> snapshot = g_idxNodeById.getObjects();
      for (int i = 0; i < snapshot->size(); i++)
      {
         std::shared_ptr<NetObj> node = snapshot->getShared(i);
         if ((argc == 1) && !node->isTrustedObject(IdOf(current)))
            continue;
         if (MayRead(vm, node))
            nodes->append(node->createOVSLObject(vm));
      }
   }
   *result = vm->createValue(nodes);
   return OVSL_ERR_SUCCESS;
}
