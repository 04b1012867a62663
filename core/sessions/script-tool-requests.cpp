// Editor support of clients: a script compiled to check it (and to take
// the program), macro templates expanded for objects as a tool would, the
// items whose names match a pattern with their last values; and the
// maintenance of the data collection configuration a node's agent keeps.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-events-alarms.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"
#include "ovcore-script-env-server.h"
#include "ovcore-sessions.h"

#include <ovbytestream.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>
#include <ovstrmap.h>

#include <memory>

namespace
{
const uint32_t WARNING_STRIDE = 10;
const uint32_t TEMPLATE_STRIDE = 5;
const uint32_t MATCH_STRIDE = 50;
const size_t SERIALIZED_PROGRAM_ROOM = 8192;

void WriteCompilation(OVCPMessage *reply, const OVSL_Program *program, const OVSL_CompilationDiagnostic &diagnostic, bool serialize)
{
   if (program != nullptr)
   {
      reply->setField(VID_COMPILATION_STATUS, static_cast<int16_t>(1));
      if (serialize)
      {
         ByteStream stream(SERIALIZED_PROGRAM_ROOM);
         program->serialize(stream);
         reply->setField(VID_SCRIPT_CODE, stream.buffer(), stream.size());
      }
   }
   else
   {
      reply->setField(VID_COMPILATION_STATUS, static_cast<int16_t>(0));
      reply->setField(VID_ERROR_TEXT, diagnostic.errorText.cstr());
      reply->setField(VID_ERROR_LINE, diagnostic.errorLineNumber);
   }
   if (diagnostic.warnings.isEmpty())
      return;
   reply->setField(VID_NUM_PROBE_FAILURES, static_cast<uint32_t>(diagnostic.warnings.size()));
   uint32_t base = VID_COMPILER_WARNINGS_BASE;
   for (int i = 0; i < diagnostic.warnings.size(); i++, base += WARNING_STRIDE)
   {
      const OVSL_CompilationWarning *warning = diagnostic.warnings.get(i);
      reply->setField(base, warning->lineNumber);
      reply->setField(base + 1, warning->message.cstr());
   }
}

StringMap ReadInputFields(const OVCPMessage &request)
{
   StringMap fields;
   uint32_t count = ReadListCount(request, VID_NUM_INPUT_FIELDS);
   for (uint32_t i = 0, base = VID_LIST_BASE_2; i < count; i++, base += 2)
   {
      wchar_t *name = request.getFieldAsString(base);
      wchar_t *value = request.getFieldAsString(base + 1);
      if (name != nullptr)
         fields.set(name, (value != nullptr) ? value : L"");
      MemFree(name);
      MemFree(value);
   }
   return fields;
}

// Whether the user may see the alarm on this object: its alarms right on
// the object, or access to the alarm's categories.
bool MayReadAlarm(ClientSession &session, const NetObj &object, const Alarm &alarm)
{
   return object.checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ_ALARMS) || alarm.checkCategoryAccess(&session);
}

// The node of VID_NODE_ID for a change of its agent's configuration, or
// null with the refusal in rcc.
std::shared_ptr<Node> FindNodeToControl(ClientSession &session, const OVCPMessage &request, uint32_t *rcc)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_NODE_ID));
   if (object == nullptr)
      *rcc = RCC_INVALID_ARGUMENT;
   else if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_CONTROL))
      *rcc = RCC_ACCESS_DENIED;
   else if (object->getObjectClass() != OBJECT_NODE)
      *rcc = RCC_INCOMPATIBLE_OPERATION;
   else
      return std::static_pointer_cast<Node>(object);
   return nullptr;
}
} // namespace

// A failed compilation is a successful request: the reply says why.
void ClientSession::compileScript(const OVCPMessage &request)
{
   char *source = request.getFieldAsUtf8String(VID_SCRIPT);
   if (source == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   OVSL_ServerEnv environment;
   OVSL_CompilationDiagnostic diagnostic;
   diagnostic.errorLineNumber = -1;
   std::unique_ptr<OVSL_Program> program(OVSLCompile(source, &environment, &diagnostic));
   MemFree(source);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   WriteCompilation(&reply, program.get(), diagnostic, request.getFieldAsBoolean(VID_SERIALIZE));
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   sendMessage(reply);
}

// A reply that stops at a template still carries the texts before it.
void ClientSession::expandMacros(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   StringMap inputFields = ReadInputFields(request);
   int count = ReadListCount(request, VID_NUM_LIST_VALUES);
   uint32_t inBase = VID_LIST_BASE;
   for (int i = 0; i < count; i++, inBase += TEMPLATE_STRIDE)
   {
      std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(inBase + 1));
      if (object == nullptr)
      {
         reply.setField(VID_RCC, static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
         sendMessage(reply);
         return;
      }
      std::unique_ptr<Alarm> alarm(FindAlarmById(request.getFieldAsUInt32(inBase + 2)));
      if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ) || ((alarm != nullptr) && !MayReadAlarm(*this, *object, *alarm)))
      {
         reply.setField(VID_RCC, static_cast<uint32_t>(RCC_ACCESS_DENIED));
         sendMessage(reply);
         return;
      }
      wchar_t *textTemplate = request.getFieldAsString(inBase);
      StringBuffer result = ExpandText(textTemplate, object, alarm.get(), nullptr, nullptr, getLoginName(), nullptr, nullptr, &inputFields, nullptr);
      debugPrintf(7, L"ClientSession::expandMacros(): template=\"%ls\", result=\"%ls\"", (textTemplate != nullptr) ? textTemplate : L"",
                  result.cstr());
      MemFree(textTemplate);
      reply.setField(VID_LIST_BASE + i, result.cstr());
   }
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   sendMessage(reply);
}

void ClientSession::getMatchingDCI(const OVCPMessage &request)
{
   wchar_t objectPattern[64], itemPattern[64];
   bool byObjectName = request.isFieldExist(VID_OBJECT_NAME);
   if (byObjectName)
      request.getFieldAsString(VID_OBJECT_NAME, objectPattern, 64);
   request.getFieldAsString(VID_DCI_NAME_PATTERN, itemPattern, 64);
   std::unique_ptr<SharedObjectArray<DCObject>> matches =
       resolveDCOsByRegex(request.getFieldAsUInt32(VID_OBJECT_ID), byObjectName ? objectPattern : nullptr, itemPattern,
                          (request.getFieldAsUInt32(VID_FLAGS) & 1) != 0);
   if (matches == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t count = 0;
   for (int i = 0; i < matches->size(); i++)
   {
      DCObject *item = matches->get(i);
      if (item->getType() != DCO_TYPE_ITEM)
         continue;
      static_cast<DCItem *>(item)->fillLastValueSummaryMessage(&reply, VID_LIST_BASE + MATCH_STRIDE * count);
      count++;
   }
   reply.setField(VID_NUM_ITEMS, count);
   sendMessage(reply);
}

void ClientSession::cleanAgentDciConfiguration(const OVCPMessage &request)
{
   uint32_t rcc;
   std::shared_ptr<Node> node = FindNodeToControl(*this, request, &rcc);
   if (node != nullptr)
   {
      std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
      if (connection != nullptr)
      {
         node->clearDataCollectionConfigFromAgent(connection.get());
         rcc = RCC_SUCCESS;
      }
      else
      {
         rcc = RCC_NO_CONNECTION_TO_AGENT;
      }
   }
   sendResult(request.getId(), rcc);
}

// The synchronisation itself runs later, on the node's own schedule.
void ClientSession::resyncAgentDciConfiguration(const OVCPMessage &request)
{
   uint32_t rcc;
   std::shared_ptr<Node> node = FindNodeToControl(*this, request, &rcc);
   if (node != nullptr)
   {
      node->scheduleDataCollectionSyncWithAgent();
      rcc = RCC_SUCCESS;
   }
   sendResult(request.getId(), rcc);
}
