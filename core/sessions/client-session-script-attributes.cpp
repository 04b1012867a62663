// The attributes of the script class "ClientSession", read from the session's fields. No
// attribute shows the user's credentials.
#include "ovcore-script-env-userdb.h"
#include "ovcore-script-objects-client-session.h"
#include "ovcore-sessions.h"

#include <ovsl-vm.h>

namespace
{
constexpr uint32_t SESSION_WEB_CLIENT = 1;
constexpr uint32_t HIGHEST_CLIENT_TYPE = 4;

OVSL_Value *SessionTextValue(OVSL_VM *vm, const wchar_t *text)
{
   return vm->createValue((text != nullptr) ? text : L"");
}

const OVSL_AttributeReader<ClientSession> s_sessionAttributes[] = {
    {"clientInfo", [](const ClientSession &s, OVSL_VM *vm) { return SessionTextValue(vm, s.getClientInfo()); }},
    {"clientType", [](const ClientSession &s, OVSL_VM *vm)
     { return vm->createValue(static_cast<int32_t>((s.getClientType() <= HIGHEST_CLIENT_TYPE) ? s.getClientType() : 0)); }},
    {"flags", [](const ClientSession &s, OVSL_VM *vm) { return vm->createValue(s.getFlags()); }},
    {"id", [](const ClientSession &s, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(s.getId())); }},
    {"loginName", [](const ClientSession &s, OVSL_VM *vm) { return SessionTextValue(vm, s.isAuthenticated() ? s.getLoginName() : L""); }},
    {"loginTime", [](const ClientSession &s, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(s.getLoginTime())); }},
    {"name", [](const ClientSession &s, OVSL_VM *vm) { return SessionTextValue(vm, s.getSessionName()); }},
    {"systemAccessRights", [](const ClientSession &s, OVSL_VM *vm) { return vm->createValue(s.getSystemAccessRights()); }},
    {"user", [](const ClientSession &s, OVSL_VM *vm) { return GetUserDBObjectForOVSL(s.getUserId(), vm); }},
    {"userId", [](const ClientSession &s, OVSL_VM *vm) { return vm->createValue(s.getUserId()); }},
    {"webServerAddress", [](const ClientSession &s, OVSL_VM *vm)
     { return SessionTextValue(vm, (s.getClientType() == SESSION_WEB_CLIENT) ? s.getWebServerAddress() : L""); }},
    {"workstation", [](const ClientSession &s, OVSL_VM *vm) { return SessionTextValue(vm, s.getWorkstation()); }},
};
} // namespace

OVSL_Value *OVSL_ClientSessionClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_sessionAttributes);
}
