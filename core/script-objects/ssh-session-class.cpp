// The script class "SSHSession": command lines run on a device's command
// line over an interactive SSH channel, each attempt audited, privileged
// mode, closing, and the channel's state as attributes.
#include "ovcore-script-objects-ssh-session.h"

#include "netobj-methods.h"

#include "ovcore-objects-lookup.h"

#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <ovstrlist.h>
#include <ovunicode.h>

#include <memory>

OVSL_SSHSessionClass g_ovslSSHSessionClass;

namespace
{
// Bytes of a command line in UTF-8, its terminator included; a longer one is cut.
constexpr size_t SSH_COMMAND_BUFFER_SIZE = 4096;

struct SSHSessionData
{
   std::shared_ptr<SSHInteractiveChannel> channel;
   uint32_t nodeId;

   bool isConnected() const { return (channel != nullptr) && channel->isConnected(); }
};

SSHSessionData &SshSessionOf(OVSL_Object *object)
{
   return *static_cast<SSHSessionData *>(object->getData());
}

// The node may be gone by now: its name is then empty.
String SshSessionNodeName(uint32_t nodeId)
{
   std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
   return (node != nullptr) ? String(node->getName()) : String();
}

// execute(command[, timeout]): 0 or no timeout is the channel's default.
int SshSessionExecute(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if ((argc > 1) && !argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   SSHSessionData &session = SshSessionOf(object);
   if (!session.isConnected())
      return ReturnNull(vm, result);
   char command[SSH_COMMAND_BUFFER_SIZE];
   wchar_to_utf8(argv[0]->getValueAsCString(), -1, command, SSH_COMMAND_BUFFER_SIZE);
   uint32_t timeout = (argc > 1) ? argv[1]->getValueAsUInt32() : 0;
   std::unique_ptr<StringList> lines;
   if (session.channel->execute(command, timeout))
      lines.reset(session.channel->parseOutput(command));
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, lines != nullptr, session.nodeId,
                     L"Executed SSH command \"%ls\" on node %ls by script (interactive session)", argv[0]->getValueAsCString(),
                     SshSessionNodeName(session.nodeId).cstr());
   *result = (lines != nullptr) ? vm->createValue(new OVSL_Array(vm, *lines)) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int SshSessionEscalatePrivilege(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   SSHSessionData &session = SshSessionOf(object);
   *result = vm->createValue(session.isConnected() && session.channel->escalatePrivilege(argv[0]->getValueAsCString()));
   return OVSL_ERR_SUCCESS;
}

int SshSessionClose(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   SSHSessionData &session = SshSessionOf(object);
   if (session.isConnected())
      session.channel->close();
   return ReturnNull(vm, result);
}

const OVSL_AttributeReader<SSHSessionData> s_sshSessionAttributes[] = {
    {"connected", [](const SSHSessionData &s, OVSL_VM *vm) { return vm->createValue(s.isConnected()); }},
    {"privileged",
     [](const SSHSessionData &s, OVSL_VM *vm) { return vm->createValue((s.channel != nullptr) && s.channel->isPrivileged()); }},
    {"lastError",
     [](const SSHSessionData &s, OVSL_VM *vm)
     { return vm->createValue(static_cast<int32_t>((s.channel != nullptr) ? s.channel->getLastError() : 0)); }},
    {"lastErrorMessage",
     [](const SSHSessionData &s, OVSL_VM *vm)
     { return vm->createValue((s.channel != nullptr) ? s.channel->getLastErrorMessage().cstr() : L""); }},
    {"nodeId", [](const SSHSessionData &s, OVSL_VM *vm) { return vm->createValue(s.nodeId); }},
};
} // namespace

OVSL_SSHSessionClass::OVSL_SSHSessionClass()
{
   setName(L"SSHSession");
   m_methods.emplace(OVSL_Identifier("execute"), OVSL_ExtMethod{SshSessionExecute, -1});
   m_methods.emplace(OVSL_Identifier("escalatePrivilege"), OVSL_ExtMethod{SshSessionEscalatePrivilege, 1});
   m_methods.emplace(OVSL_Identifier("close"), OVSL_ExtMethod{SshSessionClose, 0});
}

OVSL_Value *OVSL_SSHSessionClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_sshSessionAttributes);
}

void OVSL_SSHSessionClass::onObjectDelete(OVSL_Object *object)
{
   auto session = static_cast<SSHSessionData *>(object->getData());
   if ((session != nullptr) && session->isConnected())
      session->channel->close();
   delete session;
}

OVSL_Value *CreateSSHSessionScriptObject(OVSL_VM *vm, const std::shared_ptr<SSHInteractiveChannel> &channel, uint32_t nodeId)
{
   return vm->createObjectValue(&g_ovslSSHSessionClass, new SSHSessionData{channel, nodeId});
}
