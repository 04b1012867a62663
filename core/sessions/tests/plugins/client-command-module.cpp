// A server module for the dispatcher's tests, never installed: CMDTEST is
// offered every code the command table does not hold and remembers each.
// It answers 0x5000 itself (RCC_SUCCESS) and keeps the request of 0x5001
// (the test takes it back); every other code it declines.
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <cwchar>
#include <mutex>
#include <vector>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

DEFINE_MODULE_METADATA("CMDTEST", "Orvane Test Vendor")

namespace
{
constexpr uint16_t ANSWERED_CODE = 0x5000;
constexpr uint16_t KEPT_CODE = 0x5001;

std::mutex s_lock;
std::vector<uint16_t> s_offered;
OVCPMessage *s_kept = nullptr;

int HandleClientCommand(uint16_t command, OVCPMessage *request, ClientSession *session)
{
   std::lock_guard<std::mutex> lock(s_lock);
   s_offered.push_back(command);
   if (command == ANSWERED_CODE)
   {
      OVCPMessage response(CMD_REQUEST_COMPLETED, request->getId());
      response.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
      session->sendMessage(response);
      return 0;
   }
   if (command == KEPT_CODE)
   {
      s_kept = request;
      return 1;
   }
   return -1;
}
} // namespace

// The codes offered since the last call, in order: up to max of them into
// codes; returns how many were offered.
TEST_EXPORT size_t ClientCommandModuleTakeOffered(uint16_t *codes, size_t max)
{
   std::lock_guard<std::mutex> lock(s_lock);
   size_t count = s_offered.size();
   for (size_t i = 0; (i < count) && (i < max); i++)
      codes[i] = s_offered[i];
   s_offered.clear();
   return count;
}

// The request the module kept; the caller owns it now.
TEST_EXPORT OVCPMessage *ClientCommandModuleTakeKept()
{
   std::lock_guard<std::mutex> lock(s_lock);
   OVCPMessage *kept = s_kept;
   s_kept = nullptr;
   return kept;
}

TEST_EXPORT bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"CMDTEST", MAX_MODULE_NAME - 1);
   module->pfClientCommandHandler = HandleClientCommand;
   return true;
}
