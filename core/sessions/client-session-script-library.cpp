// The server's script library as clients list, read and edit it. Every
// request needs the right to manage scripts.
#include "client-session-script-library.h"

#include "ovcore-script-objects.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-library.h>
#include <ovtext.h>

namespace
{
bool MayManageScripts(const ClientSession &session)
{
   return (session.getUserId() == 0) || ((session.getSystemAccessRights() & SYSTEM_ACCESS_MANAGE_SCRIPTS) != 0);
}
} // namespace

void HandleSendScriptList(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   if (MayManageScripts(session))
   {
      GetServerScriptLibrary()->fillMessage(&msg);
      msg.setField(VID_RCC, RCC_SUCCESS);
   }
   else
   {
      msg.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   session.sendMessage(msg);
}

// A script found is sent without a result code: clients read its absence as success.
void HandleSendScript(ClientSession &session, const OVCPMessage &request)
{
   if (!MayManageScripts(session))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   const OVSL_LibraryScript *script = library->findScript(request.getFieldAsUInt32(VID_SCRIPT_ID));
   if (script != nullptr)
      script->fillMessage(&msg);
   else
      msg.setField(VID_RCC, RCC_INVALID_SCRIPT_ID);
   library->unlock();
   session.sendMessage(msg);
}

void HandleUpdateScript(ClientSession &session, const OVCPMessage &request)
{
   wchar_t name[256];
   request.getFieldAsString(VID_NAME, name, 256);
   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   if (!MayManageScripts(session))
   {
      uint32_t existingId = ResolveScriptName(name);
      if (existingId == 0)
         session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on creating library script %ls", name);
      else
         session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on updating library script %ls [%u]", name, existingId);
      msg.setField(VID_RCC, RCC_ACCESS_DENIED);
      session.sendMessage(msg);
      return;
   }
   ScriptUpdate update;
   uint32_t rcc = UpdateScriptFromMessage(request, &update);
   if (rcc == RCC_SUCCESS)
   {
      wchar_t *newSource = request.getFieldAsString(VID_SCRIPT_CODE);
      session.writeAuditLogWithValues(L"SYSCFG", true, 0, update.oldSource.cstrOrNull(), newSource, 'T', L"Library script %ls [%u] %ls",
                                      name, update.id, update.created ? L"created" : L"modified");
      MemFree(newSource);
   }
   msg.setField(VID_RCC, rcc);
   msg.setField(VID_SCRIPT_ID, update.id);
   session.sendMessage(msg);
}

void HandleRenameScript(ClientSession &session, const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_SCRIPT_ID);
   wchar_t newName[256];
   request.getFieldAsString(VID_NAME, newName, 256);
   if (!MayManageScripts(session))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on renaming library script with ID %u to %ls", id, newName);
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t oldName[256];
   if (!GetScriptName(id, oldName, 256))
   {
      session.sendResult(request.getId(), RCC_INVALID_SCRIPT_ID);
      return;
   }
   uint32_t rcc = RenameScript(id, newName);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"Library script with ID %u renamed from %ls to %ls", id, oldName, newName);
   session.sendResult(request.getId(), rcc);
}

void HandleDeleteScript(ClientSession &session, const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_SCRIPT_ID);
   if (!MayManageScripts(session))
   {
      wchar_t name[256];
      if (!GetScriptName(id, name, 256))
         wcslcpy(name, L"<unknown>", 256);
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on deleting library script %ls [%u]", name, id);
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc = DeleteScript(id);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"Library script [%u] deleted", id);
   session.sendResult(request.getId(), rcc);
}
