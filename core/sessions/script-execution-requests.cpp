// Scripts a client runs on the server: an ad-hoc script, a library script called with arguments
// and a dashboard element's script, each with the object as context and the rights of the
// session's user. What a script prints reaches the client while it runs, in the request's reply
// message, and the run's result or error closes the exchange; a second request of the same
// session stops a run by its execution id.
#include "ovcore-classes-dashboard.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-script-call.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-client-session.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-sessions.h"
#include "script-run.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-compiler.h>
#include <ovsl-hashmap.h>
#include <ovsl-json.h>
#include <ovsl-vm.h>
#include <ovstrmap.h>

#include <jansson.h>

#include <vector>

namespace
{
String CompactJson(OVSL_Value *value)
{
   json_t *json = value->toJson(OVSL_JSON_DEPTH);
   char *text = json_dumps(json, JSON_COMPACT | JSON_ENCODE_ANY);
   json_decref(json);
   String result((text != nullptr) ? text : "");
   free(text);
   return result;
}

// The run's result as the client's result list: an array by 1-based
// position (hash maps as their JSON text), a hash map by its keys, anything
// else as entry "1".
void FillResultList(OVCPMessage *msg, OVSL_Value *result)
{
   StringMap list;
   if (result->isArray())
   {
      OVSL_Array *array = result->getValueAsArray();
      for (int i = 0; i < array->size(); i++)
      {
         OVSL_Value *element = array->getByPosition(i);
         String key = String::toString(static_cast<int32_t>(i + 1));
         if (element->isHashMap())
            list.set(key, CompactJson(element));
         else
            list.set(key, element->getValueAsCString());
      }
   }
   else if (result->isHashMap())
   {
      result->getValueAsHashMap()->toStringMap(&list);
   }
   else
   {
      list.set(L"1", result->getValueAsCString());
   }
   list.fillMessage(msg, VID_LIST_BASE, VID_NUM_ELEMENTS);
}

// The arguments of an ad-hoc run: a value list text, else the input fields as strings.
std::vector<OVSL_Value *> AdHocArguments(const OVCPMessage &request, OVSL_VM *vm)
{
   std::vector<OVSL_Value *> arguments;
   if (request.isFieldExist(VID_PARAMETER))
   {
      wchar_t list[1024];
      request.getFieldAsString(VID_PARAMETER, list, 1024);
      wchar_t *cursor = list;
      while ((*cursor == L' ') || (*cursor == L'\t'))
         cursor++;
      ParseValueList(vm, &cursor, arguments, *cursor == L'(');
      return arguments;
   }
   int count = ReadListCount(request, VID_INPUT_FIELD_COUNT);
   for (int i = 0; i < count; i++)
      arguments.push_back(vm->createValue(ScriptRequestText(request, VID_LIST_BASE_7 + i).cstr()));
   return arguments;
}

void SendCompilationWarnings(ClientSession *session, OVCPMessage *msg, const OVSL_CompilationDiagnostic &diagnostic)
{
   msg->setCode(CMD_EXECUTE_SCRIPT_UPDATE);
   for (int i = 0; i < diagnostic.warnings.size(); i++)
   {
      const OVSL_CompilationWarning *warning = diagnostic.warnings.get(i);
      wchar_t text[1024];
      swprintf(text, 1024, L"Compilation warning in line %d: %ls\n", warning->lineNumber, warning->message.cstr());
      msg->setField(VID_MESSAGE, text);
      msg->setField(VID_RCC, RCC_SUCCESS);
      session->sendMessage(*msg);
   }
}

} // namespace

String ScriptRequestText(const OVCPMessage &request, uint32_t fieldId)
{
   wchar_t *text = request.getFieldAsString(fieldId);
   String value((text != nullptr) ? text : L"");
   MemFree(text);
   return value;
}

void SetScriptFinishedText(OVCPMessage *msg, OVSL_Value *result)
{
   const wchar_t *text = result->isNull() ? L"(null)" : result->getValueAsCString();
   msg->setField(VID_MESSAGE, String::format(L"\n\n*** FINISHED ***\n\nResult: %ls\n\n", text));
}

void SetScriptExecutionError(OVCPMessage *msg, const OVSL_VM &vm)
{
   msg->setField(VID_ERROR_TEXT, vm.getErrorText());
   msg->setField(VID_RCC, RCC_SCRIPT_EXECUTION_ERROR);
   msg->setEndOfSequence();
}

OVSL_SecurityContext *ClientSession::createScriptSecurityContext() const
{
   return new OVSL_UserSecurityContext(m_userId, m_workstation, static_cast<uint32_t>(m_id));
}

OVSL_VM *ClientSession::startClientScript(const String &source, const std::shared_ptr<NetObj> &object, OVCPMessage *msg,
                                          OVSL_CompilationDiagnostic *diagnostic, uint32_t *executionId)
{
   if (source.isEmpty())
   {
      msg->setField(VID_RCC, RCC_INVALID_ARGUMENT);
      sendMessage(*msg);
      return nullptr;
   }
   OVSL_VM *vm =
       OVSLCompileAndCreateVM(source.cstr(), new OVSL_ClientSessionEnv([this](const OVCPMessage &m) { sendMessage(m); }, msg), diagnostic);
   if (vm == nullptr)
   {
      msg->setField(VID_RCC, RCC_SCRIPT_COMPILATION_ERROR);
      msg->setField(VID_ERROR_TEXT, diagnostic->errorText);
      sendMessage(*msg);
      return nullptr;
   }
   *executionId = registerScript(vm, object);
   return vm;
}

uint32_t ClientSession::registerScript(OVSL_VM *vm, const std::shared_ptr<NetObj> &object)
{
   uint32_t id;
   {
      LockGuard guard(m_scriptLock);
      id = m_scriptExecutionCounter++;
      m_runningScripts[id] = vm;
   }
   SetupServerScriptVM(vm, object, nullptr);
   vm->setSecurityContext(createScriptSecurityContext());
   return id;
}

void ClientSession::unregisterScript(uint32_t executionId)
{
   LockGuard guard(m_scriptLock);
   m_runningScripts.erase(executionId);
}

void ClientSession::stopRunningScripts()
{
   LockGuard guard(m_scriptLock);
   for (const auto &script : m_runningScripts)
      script.second->stop();
}

// The lock is held while the stop is asked for, so the run cannot delete its VM meanwhile; the
// reply is sent after it.
void ClientSession::stopScript(const OVCPMessage &request)
{
   bool found;
   {
      LockGuard guard(m_scriptLock);
      auto script = m_runningScripts.find(request.getFieldAsUInt32(VID_EXECUTION_ID));
      found = (script != m_runningScripts.end());
      if (found)
         script->second->stop();
   }
   sendResult(request.getId(), found ? RCC_SUCCESS : RCC_INVALID_SCRIPT_ID);
}

void ClientSession::executeScript(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   String source = ScriptRequestText(request, VID_SCRIPT);
   if (!object->checkAccessRights(m_userId, OBJECT_ACCESS_EXECUTE_SCRIPT))
   {
      writeAuditLogWithValues(L"OBJECTS", false, object->getId(), nullptr, source, 'T',
                              L"Access denied on ad-hoc script execution for object %ls [%u]", object->getName(), object->getId());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   OVSL_CompilationDiagnostic diagnostic;
   uint32_t executionId;
   OVSL_VM *vm = startClientScript(source, object, &msg, &diagnostic, &executionId);
   if (vm == nullptr)
      return;
   msg.setField(VID_RCC, RCC_SUCCESS);
   msg.setField(VID_EXECUTION_ID, executionId);
   sendMessage(msg);
   writeAuditLogWithValues(L"OBJECTS", true, object->getId(), nullptr, source, 'T', L"Executed ad-hoc script for object %ls [%u]",
                           object->getName(), object->getId());

   bool developmentMode = request.getFieldAsBoolean(VID_DEVELOPMENT_MODE);
   if (developmentMode)
      SendCompilationWarnings(this, &msg, diagnostic);
   std::vector<OVSL_Value *> arguments = AdHocArguments(request, vm);
   msg.setCode(CMD_EXECUTE_SCRIPT_UPDATE);
   if (vm->run(static_cast<int>(arguments.size()), arguments.data()))
   {
      SetScriptFinishedText(&msg, vm->getResult());
      msg.setField(VID_RCC, RCC_SUCCESS);
      msg.setEndOfSequence();
      sendMessage(msg);
      if (request.getFieldAsBoolean(VID_RESULT_AS_MAP))
      {
         msg.setCode(CMD_SCRIPT_EXECUTION_RESULT);
         FillResultList(&msg, vm->getResult());
         sendMessage(msg);
      }
   }
   else
   {
      SetScriptExecutionError(&msg, *vm);
      sendMessage(msg);
      if (!developmentMode)
         ReportScriptError(L"Client", object.get(), 0, vm->getErrorText(), L"ClientSession::executeScript");
   }
   unregisterScript(executionId);
   delete vm;
}

void ClientSession::executeDashboardScript(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   std::shared_ptr<NetObj> dashboardObject =
       FindObjectById(request.getFieldAsUInt32(VID_DASHBOARD_ID), {OBJECT_DASHBOARD, OBJECT_DASHBOARDTEMPLATE});
   if ((object == nullptr) || (dashboardObject == nullptr))
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   auto dashboard = static_cast<DashboardBase *>(dashboardObject.get());
   int32_t elementIndex = request.getFieldAsInt32(VID_ELEMENT_INDEX);
   bool readsObject = object->checkAccessRights(m_userId, OBJECT_ACCESS_READ);
   bool readsDashboard = dashboard->checkAccessRights(m_userId, OBJECT_ACCESS_READ);
   bool delegated = object->checkAccessRights(m_userId, OBJECT_ACCESS_DELEGATED_READ) &&
                    dashboard->isElementContextObject(elementIndex, object->getId());
   if (!(readsObject || delegated) || !readsDashboard)
   {
      if (readsObject)
         writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on dashboard script execution for context object %ls [%u]",
                       object->getName(), object->getId());
      if (readsDashboard)
         writeAuditLog(L"OBJECTS", false, dashboard->getId(), L"Access denied on dashboard script execution for dashboard %ls [%u]",
                       dashboard->getName(), dashboard->getId());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   String source = dashboard->getElementScript(elementIndex);

   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   OVSL_CompilationDiagnostic diagnostic;
   uint32_t executionId;
   OVSL_VM *vm = startClientScript(source, object, &msg, &diagnostic, &executionId);
   if (vm == nullptr)
      return;
   msg.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(msg);
   writeAuditLogWithValues(L"OBJECTS", true, object->getId(), nullptr, source, 'T',
                           L"Executed %ls [%u] dashboard element %d script for object %ls [%u]", dashboard->getName(), dashboard->getId(),
                           elementIndex, object->getName(), object->getId());

   msg.setCode(CMD_SCRIPT_EXECUTION_RESULT);
   if (vm->run())
      FillResultList(&msg, vm->getResult());
   else
      SetScriptExecutionError(&msg, *vm);
   sendMessage(msg);
   unregisterScript(executionId);
   delete vm;
}
