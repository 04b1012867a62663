// A client runs a script of the server's library for an object, as an object tool does: the
// call's text names the script and its arguments, with macros of the object, an alarm and the
// input fields expanded; its output reaches the client only when asked for, and the audit
// record shows masked input fields as "******".
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-events-alarms.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-client-session.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-script-objects.h"
#include "ovcore-sessions.h"
#include "script-run.h"

#include <ovcmdline.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-hashmap.h>
#include <ovsl-library.h>
#include <ovsl-vm.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <memory>
#include <vector>

namespace
{
// The classes a library script may be run for.
bool RunsLibraryScripts(int objectClass)
{
   switch (objectClass)
   {
   case OBJECT_NODE:
   case OBJECT_CLUSTER:
   case OBJECT_MOBILEDEVICE:
   case OBJECT_CHASSIS:
   case OBJECT_COLLECTOR:
   case OBJECT_CONTAINER:
   case OBJECT_FACILITY:
   case OBJECT_POWERDOMAIN:
   case OBJECT_COOLINGZONE:
   case OBJECT_ROOM:
   case OBJECT_ZONE:
   case OBJECT_SUBNET:
   case OBJECT_SENSOR:
   case OBJECT_INTERFACE:
   case OBJECT_ACCESSPOINT:
      return true;
   default:
      return false;
   }
}

// Name and value pairs from VID_LIST_BASE_7.
StringMap InputFields(const OVCPMessage &request)
{
   StringMap fields;
   int count = ReadListCount(request, VID_INPUT_FIELD_COUNT);
   for (int i = 0; i < count; i++)
   {
      String name = ScriptRequestText(request, VID_LIST_BASE_7 + 2 * i);
      fields.set(name, ScriptRequestText(request, VID_LIST_BASE_7 + 2 * i + 1));
   }
   return fields;
}

StringList MaskedFieldNames(const OVCPMessage &request)
{
   StringList names;
   int count = ReadListCount(request, VID_NUM_MASKED_FIELDS);
   for (int i = 0; i < count; i++)
      names.add(ScriptRequestText(request, VID_LIST_BASE + i));
   return names;
}
} // namespace

void ClientSession::executeLibraryScript(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!RunsLibraryScripts(object->getObjectClass()))
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   bool hasText = request.isFieldExist(VID_SCRIPT);
   String text = ScriptRequestText(request, VID_SCRIPT);
   if (!object->checkAccessRights(m_userId, OBJECT_ACCESS_CONTROL))
   {
      writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on executing library script \"%ls\" on object %ls [%u]",
                    hasText ? text.cstr() : L"(null)", object->getName(), object->getId());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (!hasText)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }

   StringMap inputFields = InputFields(request);
   std::unique_ptr<Alarm> alarm(object->isEventSource() ? FindAlarmById(request.getFieldAsUInt32(VID_ALARM_ID)) : nullptr);
   if ((alarm != nullptr) && !object->checkAccessRights(m_userId, OBJECT_ACCESS_READ_ALARMS) && !alarm->checkCategoryAccess(this))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   StringBuffer expanded = ExpandText(text, object, alarm.get(), nullptr, nullptr, m_loginName, nullptr, nullptr, &inputFields, nullptr);
   StringList maskedNames = MaskedFieldNames(request);
   String auditedLine = expanded;
   if (maskedNames.size() > 0)
   {
      StringMap maskedFields(inputFields);
      for (int i = 0; i < maskedNames.size(); i++)
         maskedFields.set(maskedNames.get(i), L"******");
      auditedLine = ExpandText(text, object, alarm.get(), nullptr, nullptr, m_loginName, nullptr, nullptr, &maskedFields, nullptr);
   }
   String inputFieldsSuffix = BuildAuditInputFieldsString(inputFields, &maskedNames);
   StringList words = ParseCommandLine(expanded);
   if (words.size() == 0)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }

   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   bool receiveOutput = request.getFieldAsBoolean(VID_RECEIVE_OUTPUT);
   OVSL_Environment *env =
       receiveOutput ? new OVSL_ClientSessionEnv([this](const OVCPMessage &m) { sendMessage(m); }, &msg) : new OVSL_ServerEnv();
   OVSL_VM *vm = GetServerScriptLibrary()->createVM(words.get(0), env);
   if (vm == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_SCRIPT_NAME);
      return;
   }
   uint32_t executionId = registerScript(vm, object);
   vm->setGlobalVariable("$INPUT", vm->createValue(new OVSL_HashMap(vm, &inputFields)));
   msg.setField(VID_RCC, RCC_SUCCESS);
   msg.setField(VID_EXECUTION_ID, executionId);
   sendMessage(msg);
   writeAuditLog(L"OBJECTS", true, object->getId(), L"Executed library script \"%ls\" for object %ls [%u]%ls", auditedLine.cstr(),
                 object->getName(), object->getId(), inputFieldsSuffix.cstr());

   std::vector<OVSL_Value *> arguments;
   for (int i = 1; i < words.size(); i++)
      arguments.push_back(vm->createValue(words.get(i)));
   msg.setCode(CMD_EXECUTE_SCRIPT_UPDATE);
   if (vm->run(static_cast<int>(arguments.size()), arguments.data()))
   {
      if (receiveOutput)
         SetScriptFinishedText(&msg, vm->getResult());
      msg.setField(VID_RCC, RCC_SUCCESS);
      msg.setEndOfSequence();
   }
   else
   {
      SetScriptExecutionError(&msg, *vm);
      if (!request.getFieldAsBoolean(VID_DEVELOPMENT_MODE))
         ReportScriptError(L"Client", object.get(), 0, vm->getErrorText(), L"%ls", auditedLine.cstr());
   }
   sendMessage(msg);
   unregisterScript(executionId);
   delete vm;
}
