// The creation of a node by a script, which the create method "createNode"
// and the function CreateNode share: the node is found, made and first
// polled by the new-node path before it is linked under its parent.
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-script-objects-create.h"
#include "ovcore-script-objects-helpers.h"

#include <ovtext.h>

namespace
{

// Name, optional host text and optional whole zone UIN.
int ScriptNodeArguments(int argc, OVSL_Value **argv)
{
   int error = CreationArgumentCount(argc, 1, 3);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!argv[0]->isString() || ((argc >= 2) && !argv[1]->isString()))
      return OVSL_ERR_NOT_STRING;
   return ((argc == 3) && !argv[2]->isInteger()) ? OVSL_ERR_NOT_INTEGER : OVSL_ERR_SUCCESS;
}

// The host text, or the name when it is absent or empty.
String ScriptNodeHost(int argc, OVSL_Value **argv)
{
   if (argc >= 2)
   {
      const wchar_t *host = argv[1]->getValueAsCString();
      if (*host != 0)
         return String(host);
   }
   return String(argv[0]->getValueAsCString());
}
} // namespace

// A host text that does not resolve is not refused here: the new-node path
// decides on the invalid address, as it does on a duplicate one.
template <>
int CreateObjectFromScript<Node>(const std::shared_ptr<NetObj> &parent, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int error = ScriptNodeArguments(argc, argv);
   if (error != OVSL_ERR_SUCCESS)
      return error;

   String host = ScriptNodeHost(argc, argv);
   NewNodeData data(InetAddress::resolveHostName(host.cstr()));
   wcslcpy(data.name, String(argv[0]->getValueAsCString()).left(SCRIPT_OBJECT_NAME_LENGTH).cstr(), NObject::NAME_SIZE);
   data.zoneUIN = (argc == 3) ? argv[2]->getValueAsInt32() : 0;
   data.doConfPoll = true;
   std::shared_ptr<Node> node = PollNewNode(&data, nullptr);
   if (node == nullptr)
      return ReturnScriptValue(result, vm->createValue());
   node->setPrimaryHostName(host.cstr());
   return AdoptObjectCreatedByScript(parent, node, result, vm);
}
