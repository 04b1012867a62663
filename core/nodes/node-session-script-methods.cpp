// The session methods of the script class "Node", all under the control
// right: SSH commands run by the node's SSH proxy agent and audited,
// interactive SSH sessions, NETCONF sessions, and the running and startup
// configuration read by the node's device driver (which also needs the
// readDeviceConfig right).
#include "../script-objects/dctarget-methods.h"
#include "../script-objects/node-methods.h"

#include "ovcore-comm-device-context.h"
#include "ovcore-nodes-netconf-session.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-ssh-session.h"

#include <ovbytestream.h>
#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <ovsrvndd.h>
#include <ovstrlist.h>
#include <ovunicode.h>

#include <cwchar>
#include <memory>

#define SSH_DEBUG_TAG L"ovsl.ssh"

namespace
{
// How long the command that switches paging off may take.
constexpr uint32_t PAGING_COMMAND_TIMEOUT = 5000;
// Room a device configuration starts with.
constexpr size_t CONFIG_INITIAL_SIZE = 8192;

std::shared_ptr<Node> SessionMethodNodeOf(OVSL_Object *object)
{
   return std::static_pointer_cast<Node>(OVSL_NetObjClass::objectOf(object));
}

// The command's output as lines, without line ends; a last line end starts
// no line of its own.
OVSL_Value *SshOutputLines(OVSL_VM *vm, ByteStream &output)
{
   output.writeByte(0);
   String text(reinterpret_cast<const char *>(output.buffer()));
   StringList lines;
   const wchar_t *line = text.cstr();
   while (*line != 0)
   {
      const wchar_t *end = wcschr(line, L'\n');
      size_t length = (end != nullptr) ? static_cast<size_t>(end - line) : wcslen(line);
      String kept(line, ((length > 0) && (line[length - 1] == L'\r')) ? length - 1 : length);
      lines.add(kept);
      line += (end != nullptr) ? length + 1 : length;
   }
   return vm->createValue(new OVSL_Array(vm, lines));
}

// executeSSHCommand(command): the proxy's agent logs in with the node's own
// settings, carried in fields of their own, never in a metric name.
int ExecuteSSHCommand(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Node> node = SessionMethodNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL, *node))
      return ReturnNull(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   // Identifier 0 finds no node.
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(node->getEffectiveProxy(ProxyKind::SSH), OBJECT_NODE));
   if (proxy == nullptr)
      return ReturnNull(vm, result);
   std::shared_ptr<AgentConnectionEx> connection = proxy->acquireProxyConnection(SSH_PROXY);
   if (connection == nullptr)
      return ReturnNull(vm, result);
   const wchar_t *command = argv[0]->getValueAsCString();
   NetconfTarget target = node->getSshTarget();
   std::unique_ptr<char[], decltype(&MemFree)> utf8Command(UTF8StringFromWideString(command), &MemFree);
   ByteStream output;
   uint32_t rcc = connection->executeSSHCommand(target.address, target.port, target.login, target.password, target.keyId,
                                                utf8Command.get(), &output);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, rcc == ERR_SUCCESS, node->getId(), L"Executed SSH command \"%ls\" on node %ls by script",
                     command, node->getName());
   *result = (rcc == ERR_SUCCESS) ? SshOutputLines(vm, output) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// The login, password and key a script gave openSSHSession, or error 12,
// 17 or 19; absent ones stay null and 0, the node's own.
int SshSessionArguments(int argc, OVSL_Value **argv, const wchar_t **login, const wchar_t **password, uint32_t *keyId)
{
   if (argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (((argc > 0) && !IsText(argv[0])) || ((argc > 1) && !IsText(argv[1])))
      return OVSL_ERR_NOT_STRING;
   if ((argc > 2) && !argv[2]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   *login = (argc > 0) ? argv[0]->getValueAsCString() : nullptr;
   *password = (argc > 1) ? argv[1]->getValueAsCString() : nullptr;
   *keyId = (argc > 2) ? argv[2]->getValueAsUInt32() : 0;
   return OVSL_ERR_SUCCESS;
}

int OpenSSHSession(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Node> node = SessionMethodNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL, *node))
      return ReturnNull(vm, result);
   const wchar_t *login, *password;
   uint32_t keyId;
   int rc = SshSessionArguments(argc, argv, &login, &password, &keyId);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   std::shared_ptr<SSHInteractiveChannel> channel = node->openInteractiveSSHChannel(login, password, keyId);
   if (channel == nullptr)
   {
      ovlog_debug_tag(SSH_DEBUG_TAG, 5, L"openSSHSession: cannot open SSH channel to %ls [%u]", node->getName(), node->getId());
      return ReturnNull(vm, result);
   }
   if (!channel->waitForPrompt(channel->getHints().connectTimeout))
   {
      ovlog_debug_tag(SSH_DEBUG_TAG, 5, L"openSSHSession: timeout waiting for initial prompt from %ls [%u]", node->getName(),
                      node->getId());
      channel->close();
      return ReturnNull(vm, result);
   }
   // What paging would hold back is part of every command's output.
   if (channel->getHints().paginationDisableCommand != nullptr)
      channel->execute(channel->getHints().paginationDisableCommand, PAGING_COMMAND_TIMEOUT);
   ovlog_debug_tag(SSH_DEBUG_TAG, 5, L"SSH session opened to %ls [%u], channel %u", node->getName(), node->getId(), channel->getChannelId());
   *result = CreateSSHSessionScriptObject(vm, channel, node->getId());
   return OVSL_ERR_SUCCESS;
}

int OpenNETCONFSession(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Node> node = SessionMethodNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL, *node))
      return ReturnNull(vm, result);
   *result = CreateNetconfSessionScriptObject(vm, node);
   return OVSL_ERR_SUCCESS;
}

// A configuration shows the device's secrets, so reading it takes the
// readDeviceConfig right beside control.
template <bool (NetworkDeviceDriver::*read)(DeviceContext *, ByteStream *)>
int GetDeviceConfig(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Node> node = SessionMethodNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL | OBJECT_ACCESS_READ_DEVICE_BACKUP, *node))
      return ReturnNull(vm, result);
   NetworkDeviceDriver *driver = node->getDriver();
   if ((driver == nullptr) || !driver->isConfigBackupSupported())
      return ReturnNull(vm, result);
   ByteStream config(CONFIG_INITIAL_SIZE);
   bool delivered;
   {
      // Closes the context's SSH channel before the result goes back.
      NodeDeviceContext context(node, nullptr);
      delivered = (driver->*read)(&context, &config);
   }
   if (!delivered)
      return ReturnNull(vm, result);
   config.writeByte(0);
   *result = vm->createValue(String(reinterpret_cast<const char *>(config.buffer())).cstr());
   return OVSL_ERR_SUCCESS;
}

const NetObjMethod s_nodeSessionMethods[] = {
    {"executeSSHCommand", ExecuteSSHCommand, 1},
    {"getRunningConfig", GetDeviceConfig<&NetworkDeviceDriver::getRunningConfig>, 0},
    {"getStartupConfig", GetDeviceConfig<&NetworkDeviceDriver::getStartupConfig>, 0},
    {"openNETCONFSession", OpenNETCONFSession, 0},
    {"openSSHSession", OpenSSHSession, -1},
};
} // namespace

NetObjMethodGroup NodeSessionMethods()
{
   return GroupOf(s_nodeSessionMethods);
}
