// The configuration poll's registration of the node for device
// configuration backups, which "Hook::RegisterForConfigurationBackup" may
// veto.
#include "ovcore-comm-device-backup.h"
#include "ovcore-nodes-creation-hook.h"
#include "ovcore-nodes-node.h"
#include "node-conf-poll-internal.h"
#include "node-interface-sync-internal.h"

#include <ovlog.h>

#define BACKUP_HOOK_NAME L"Hook::RegisterForConfigurationBackup"
#define BACKUP_DEBUG_TAG L"poll.conf"

// Sets or clears the capability; true when that changed it.
static bool SetBackupRegistration(Node *node, bool registered)
{
   return node->updateCapabilities(NC_REGISTERED_FOR_BACKUP, registered);
}

// A registered node stays registered unless the hook, when it runs, says
// no; its registration is then validated with the provider.
static bool RevalidateRegistration(Node *node, const CreationHookOutcome &hook)
{
   if (hook.verdict == CreationHookVerdict::REJECTED)
   {
      ovlog_debug_tag(BACKUP_DEBUG_TAG, 5, L"ConfigurationPoll(%ls [%u]): hook script rejected previously registered node, unregistering",
                      node->getName(), node->getId());
      CfgBackupDeleteDevice(node);
      return SetBackupRegistration(node, false);
   }
   DeviceBackupApiStatus status = CfgBackupValidateDeviceRegistration(node);
   if (status == DeviceBackupApiStatus::SUCCESS)
   {
      bool changed = SetBackupRegistration(node, true);
      NodeConfPollSteps::updateConfigBackupStatus(*node);
      return changed;
   }
   const wchar_t *text = GetDeviceBackupApiErrorMessage(status);
   node->sendPollerMsg(L"\x7F"
                       L"eCannot validate registration for device configuration backup (%ls)\r\n",
                       text);
   ovlog_debug_tag(BACKUP_DEBUG_TAG, 5, L"ConfigurationPoll(%ls [%u]): registration for device configuration backup failed (%ls)",
                   node->getName(), node->getId(), text);
   return (status == DeviceBackupApiStatus::DEVICE_NOT_REGISTERED) && SetBackupRegistration(node, false);
}

// A missing or empty hook accepts; one that cannot be loaded or fails
// rejects.
static bool IsRegistrationAccepted(Node *node, const CreationHookOutcome &hook)
{
   switch (hook.verdict)
   {
   case CreationHookVerdict::UNAVAILABLE:
      ovlog_debug_tag(BACKUP_DEBUG_TAG, 7, L"ConfigurationPoll(%ls [%u]): hook script \"" BACKUP_HOOK_NAME L"\" %ls", node->getName(),
                      node->getId(), hook.unavailableText());
      return wcscmp(hook.unavailableText(), L"cannot be loaded") != 0;
   case CreationHookVerdict::FAILED:
      ovlog_debug_tag(BACKUP_DEBUG_TAG, 5, L"ConfigurationPoll(%ls [%u]): hook script " BACKUP_HOOK_NAME L" execution error: %ls",
                      node->getName(), node->getId(), hook.errorText.cstr());
      node->sendPollerMsg(L"\x7F"
                          L"eRuntime error in configuration backup registration hook script (%ls)\r\n",
                          hook.errorText.cstr());
      return false;
   case CreationHookVerdict::REJECTED:
      return false;
   default:
      return true;
   }
}

static bool RegisterNewDevice(Node *node, const CreationHookOutcome &hook)
{
   if (!IsRegistrationAccepted(node, hook))
   {
      bool changed = SetBackupRegistration(node, false);
      node->sendPollerMsg(L"Registration for device configuration backup blocked by hook script\r\n");
      ovlog_debug_tag(BACKUP_DEBUG_TAG, 5,
                      L"ConfigurationPoll(%ls [%u]): registration for device configuration backup blocked by hook script", node->getName(),
                      node->getId());
      return changed;
   }
   DeviceBackupApiStatus status = CfgBackupRegisterDevice(node);
   if (status == DeviceBackupApiStatus::SUCCESS)
   {
      bool changed = SetBackupRegistration(node, true);
      node->sendPollerMsg(L"\x7F"
                          L"iSuccessfully registered for device configuration backup\r\n");
      NodeConfPollSteps::updateConfigBackupStatus(*node);
      return changed;
   }
   bool changed = SetBackupRegistration(node, false);
   const wchar_t *text = GetDeviceBackupApiErrorMessage(status);
   node->sendPollerMsg(L"Registration for device configuration backup failed (%ls)\r\n", text);
   ovlog_debug_tag(BACKUP_DEBUG_TAG, 5, L"ConfigurationPoll(%ls [%u]): registration for device configuration backup failed (%ls)",
                   node->getName(), node->getId(), text);
   return changed;
}

bool NodeConfPollSteps::updateBackupRegistration(Node &node)
{
   CreationHookOutcome hook = NodeInterfaceSync::runCreationHook(node, BACKUP_HOOK_NAME, nullptr);
   return CfgBackupIsDeviceRegistered(node) ? RevalidateRegistration(&node, hook) : RegisterNewDevice(&node, hook);
}
