// The last word on a login whose credential was accepted: each loaded
// server module may refuse it, and the "Hook::Login" library script, which
// sees the session and the user, may refuse it over the modules' answer.
#include "ovcore-kernel-modules.h"
#include "ovcore-script-env-userdb.h"
#include "ovcore-script-objects-client-session.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-sessions.h"

#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <memory>

namespace
{
const wchar_t LOGIN_HOOK[] = L"Hook::Login";
}

uint32_t ClientSession::checkLoginWithModules(const OVCPMessage &request)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return RCC_SUCCESS;
   uint32_t rcc = RCC_SUCCESS;
   uint32_t userId = m_userId;
   // The modules' entry takes a mutable message; none of them is meant to
   // change the request.
   OVCPMessage *message = const_cast<OVCPMessage *>(&request);
   ForEachModuleEntry(&OVMODULE::pfAdditionalLoginCheck,
                      [this, &rcc, userId, message](const OVMODULE &module, auto check)
                      {
                         rcc = check(userId, message);
                         if (rcc != RCC_SUCCESS)
                            debugPrintf(4, L"Login blocked by module %ls (rcc=%u)", module.name, rcc);
                         return rcc != RCC_SUCCESS;
                      });
   return rcc;
}

// A hook that cannot run or fails leaves the login as it was: a broken
// script must not lock every user out.
uint32_t ClientSession::runLoginHook(uint32_t rcc)
{
   ScriptVMHandle handle = CreateServerScriptVM(LOGIN_HOOK, nullptr, nullptr);
   if (!handle.isValid())
   {
      debugPrintf(4, L"Login hook script %ls", (handle.reason == SCRIPT_IS_EMPTY) ? L"is empty" : L"not found");
      return rcc;
   }
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   vm->setGlobalVariable("$session", CreateClientSessionScriptObject(vm.get(), this));
   vm->setGlobalVariable("$user", GetUserDBObjectForOVSL(m_userId, vm.get()));
   if (vm->run())
   {
      OVSL_Value *result = vm->getResult();
      if ((result != nullptr) && !result->isNull() && result->isFalse())
      {
         debugPrintf(4, L"Login blocked by hook script");
         return RCC_ACCESS_DENIED;
      }
      return rcc;
   }
   debugPrintf(4, L"Login hook script execution error (%ls)", vm->getErrorText());
   ReportScriptError(L"Login", nullptr, 0, vm->getErrorText(), L"%ls", LOGIN_HOOK);
   return rcc;
}
