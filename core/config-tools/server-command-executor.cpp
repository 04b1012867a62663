// Server commands run for a client: the stored tool's command split into
// program and arguments, each expanded for the object and alarm with the
// client's input fields, and the output handed to the requester.
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"
#include "ovcore-config-tools-commandline.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovunicode.h>

#include <vector>

#define OBJECT_TOOL_SERVER_COMMAND 6
#define OBJECT_TOOL_DISABLED       0x004

ServerCommandExecutor::ServerCommandExecutor(const StringList &arguments, const String &maskedCommand, bool relayOutput,
                                             std::unique_ptr<ServerCommandOutput> output)
    : ProcessExecutor(arguments), m_maskedCommand(maskedCommand), m_relayOutput(relayOutput), m_output(std::move(output))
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

void ServerCommandExecutor::onOutput(const char *text, size_t)
{
   if (!m_relayOutput)
      return;
   wchar_t *wide = WideStringFromMBString(text);
   if (wide != nullptr)
   {
      m_output->onOutput(wide);
      MemFree(wide);
   }
}

void ServerCommandExecutor::endOfOutput()
{
   m_output->onEnd(getId());
}

// The ids of the enabled server-command tools whose command is the text.
static std::vector<uint32_t> FindServerCommandTools(const wchar_t *command)
{
   std::vector<uint32_t> tools;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT tool_id,flags FROM object_tools WHERE tool_type=? AND tool_data=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(OBJECT_TOOL_SERVER_COMMAND));
      DBBind(stmt, 2, DB_SQLTYPE_TEXT, command, DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         for (int i = 0; i < DBGetNumRows(result); i++)
         {
            if ((DBGetFieldUInt32(result, i, 1) & OBJECT_TOOL_DISABLED) == 0)
               tools.push_back(DBGetFieldUInt32(result, i, 0));
         }
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return tools;
}

static bool MayRunServerCommand(const wchar_t *command, uint32_t userId)
{
   for (uint32_t toolId : FindServerCommandTools(command))
   {
      if (CheckObjectToolAccess(toolId, userId))
         return true;
   }
   return false;
}

std::shared_ptr<ServerCommandExecutor> CreateServerCommandExecutor(const OVCPMessage &request, const Alarm *alarm, uint32_t userId,
                                                                   const wchar_t *loginName, std::unique_ptr<ServerCommandOutput> output)
{
   wchar_t *command = request.getFieldAsString(VID_COMMAND);
   if ((command == nullptr) || !MayRunServerCommand(command, userId))
   {
      MemFree(command);
      return nullptr;
   }

   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   StringMap inputFields;
   if (request.getFieldAsInt16(VID_INPUT_FIELD_COUNT) > 0)
      inputFields.addAllFromMessage(request, VID_LIST_BASE_7, VID_INPUT_FIELD_COUNT);
   StringList arguments;
   for (const wchar_t *word : SplitCommandLine(command))
      arguments.add(ExpandText(word, object, alarm, nullptr, nullptr, loginName, nullptr, nullptr, &inputFields, nullptr));

   StringMap maskedFields(inputFields);
   if ((request.getFieldAsInt16(VID_NUM_MASKED_FIELDS) > 0) && (inputFields.size() > 0))
   {
      StringList maskedNames;
      maskedNames.addAllFromMessage(request, VID_LIST_BASE, VID_NUM_MASKED_FIELDS);
      for (const wchar_t *name : maskedNames)
         maskedFields.set(name, L"******");
   }
   String maskedCommand = ExpandText(command, object, alarm, nullptr, nullptr, loginName, nullptr, nullptr, &maskedFields, nullptr);
   bool relayOutput = request.getFieldAsBoolean(VID_RECEIVE_OUTPUT);
   MemFree(command);
   return std::make_shared<ServerCommandExecutor>(arguments, maskedCommand, relayOutput, std::move(output));
}
