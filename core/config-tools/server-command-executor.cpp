// Server commands run for a client: the stored tool's command split into
// program and arguments, each expanded for the object and alarm with the
// client's input fields, and the output handed to the requester as UTF-8
// text.
#include "ovcore-config-tools-commandline.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovunicode.h>

namespace
{
// The length of the incomplete character at the end of the bytes: the
// bytes of a lead byte whose sequence goes on in the next chunk.
size_t IncompleteTail(const std::string &bytes)
{
   size_t length = bytes.size();
   for (size_t back = 1; (back <= 3) && (back <= length); back++)
   {
      unsigned char byte = static_cast<unsigned char>(bytes[length - back]);
      if ((byte & 0xC0) == 0x80)
         continue; // a continuation byte: look further back
      size_t needed = ((byte & 0xE0) == 0xC0) ? 2 : ((byte & 0xF0) == 0xE0) ? 3 : ((byte & 0xF8) == 0xF0) ? 4 : 1;
      return (needed > back) ? back : 0;
   }
   return 0;
}

struct StoredCommand
{
   uint32_t rcc;
   String command;
};

StoredCommand ReadServerCommand(uint32_t toolId, uint32_t userId)
{
   int32_t type;
   wchar_t *data = nullptr;
   uint32_t flags;
   uint32_t rcc = GetObjectToolType(toolId, &type, &data, &flags);
   String command(data);
   MemFree(data);
   if (rcc != RCC_SUCCESS)
      return {rcc, String()};
   if (type != OBJECT_TOOL_SERVER_COMMAND)
      return {RCC_INCOMPATIBLE_OPERATION, String()};
   if (flags & OBJECT_TOOL_DISABLED)
      return {RCC_TOOL_DISABLED, String()};
   if (!CheckObjectToolAccess(toolId, userId))
      return {RCC_ACCESS_DENIED, String()};
   return {RCC_SUCCESS, command};
}
} // namespace

bool IsServerCommandObjectClass(int objectClass)
{
   switch (objectClass)
   {
      case OBJECT_NODE:
      case OBJECT_CONTAINER:
      case OBJECT_COLLECTOR:
      case OBJECT_SERVICEROOT:
      case OBJECT_FACILITY:
      case OBJECT_POWERDOMAIN:
      case OBJECT_COOLINGZONE:
      case OBJECT_ROOM:
      case OBJECT_SUBNET:
      case OBJECT_CLUSTER:
      case OBJECT_ZONE:
         return true;
      default:
         return false;
   }
}

ServerCommandExecutor::ServerCommandExecutor(const StringList &arguments, const String &maskedCommand, const String &auditInputFields,
                                             bool relayOutput, std::unique_ptr<ServerCommandOutput> output)
    : ProcessExecutor(arguments), m_maskedCommand(maskedCommand), m_auditInputFields(auditInputFields), m_relayOutput(relayOutput),
      m_output(std::move(output))
{
   m_sendOutput = true;
}

// The process may still run when the last reference goes (a session that
// ended mid-command); the base destructor stops it, and the output hooks
// must not run after the derived part is gone.
ServerCommandExecutor::~ServerCommandExecutor()
{
   stop();
   waitForCompletion();
}

void ServerCommandExecutor::onOutput(const char *text, size_t length)
{
   if (!m_relayOutput)
      return;
   m_partialCharacter.append(text, length);
   size_t tail = IncompleteTail(m_partialCharacter);
   std::string complete = m_partialCharacter.substr(0, m_partialCharacter.size() - tail);
   m_partialCharacter.erase(0, complete.size());
   if (complete.empty())
      return;
   wchar_t *wide = WideStringFromUTF8String(complete.c_str());
   if (wide != nullptr)
   {
      m_output->onOutput(wide);
      MemFree(wide);
   }
}

void ServerCommandExecutor::endOfOutput()
{
   if (m_relayOutput && !m_partialCharacter.empty())
   {
      // A character cut off at the end shows as replaced.
      wchar_t *wide = WideStringFromUTF8String(m_partialCharacter.c_str());
      m_partialCharacter.clear();
      if (wide != nullptr)
      {
         m_output->onOutput(wide);
         MemFree(wide);
      }
   }
   m_output->onEnd(getId());
}

std::shared_ptr<ServerCommandExecutor> CreateServerCommandExecutor(const OVCPMessage &request, const Alarm *alarm, uint32_t userId,
                                                                   const wchar_t *loginName, std::unique_ptr<ServerCommandOutput> output,
                                                                   uint32_t *rcc)
{
   uint32_t toolId = request.getFieldAsUInt32(VID_TOOL_ID);
   StoredCommand stored = ReadServerCommand(toolId, userId);
   StringList passwordFields;
   if (stored.rcc == RCC_SUCCESS)
      stored.rcc = GetObjectToolPasswordFields(toolId, &passwordFields);
   *rcc = stored.rcc;
   if (stored.rcc != RCC_SUCCESS)
      return nullptr;

   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   StringMap inputFields;
   if (request.getFieldAsInt16(VID_INPUT_FIELD_COUNT) > 0)
      inputFields.addAllFromMessage(request, VID_LIST_BASE_7, VID_INPUT_FIELD_COUNT);
   return CreateServerCommandExecutor(stored.command, object, alarm, loginName, inputFields, passwordFields,
                                      request.getFieldAsBoolean(VID_RECEIVE_OUTPUT), std::move(output));
}

std::shared_ptr<ServerCommandExecutor> CreateServerCommandExecutor(const wchar_t *commandTemplate, const std::shared_ptr<NetObj> &object,
                                                                   const Alarm *alarm, const wchar_t *loginName,
                                                                   const StringMap &inputFields, const StringList &passwordFields,
                                                                   bool relayOutput, std::unique_ptr<ServerCommandOutput> output)
{
   StringList arguments = ExpandCommandLine(commandTemplate, object, alarm, loginName, &inputFields);
   StringMap maskedFields;
   const StringMap *shownFields = CreateMaskedInputFields(&inputFields, &passwordFields, &maskedFields) ? &maskedFields : &inputFields;
   String maskedCommand = ExpandText(commandTemplate, object, alarm, nullptr, nullptr, loginName, nullptr, nullptr, shownFields, nullptr);
   String auditInputFields = BuildAuditInputFieldsString(inputFields, &passwordFields);
   return std::make_shared<ServerCommandExecutor>(arguments, maskedCommand, auditInputFields, relayOutput, std::move(output));
}
