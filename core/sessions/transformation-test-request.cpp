// The test run of a transformation script a client edits: the sample value through the script
// on the target, with the rights of the session's user, as the item's descriptor would see it.
#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

// The script runs on the server with whatever the user's rights allow, so
// the test asks for the right to change the target's collection as well as
// to read it.
static constexpr uint64_t TRANSFORMATION_TEST_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG | OBJECT_ACCESS_MODIFY;

void ClientSession::testDCITransformation(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->isDataCollectionTarget())
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   if (!object->checkAccessRights(m_userId, TRANSFORMATION_TEST_RIGHTS))
   {
      writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on reading data collection configuration for object %ls",
                    object->getName());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t *script = request.getFieldAsString(VID_SCRIPT);
   if (script == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }

   std::shared_ptr<DCObject> storedItem;
   if (request.isFieldExist(VID_DCI_ID))
      storedItem = static_cast<DataCollectionTarget *>(object.get())->getDCObjectById(request.getFieldAsUInt32(VID_DCI_ID), m_userId);
   auto descriptor = std::make_shared<DCObjectInfo>(request, storedItem.get());
   wchar_t value[256];
   request.getFieldAsString(VID_VALUE, value, 256);
   wchar_t result[256];
   bool success = DCItem::testTransformation(object, descriptor, script, value, result, 256, createScriptSecurityContext());
   MemFree(script);

   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   msg.setField(VID_RCC, RCC_SUCCESS);
   msg.setField(VID_EXECUTION_STATUS, static_cast<int16_t>(success ? 1 : 0));
   msg.setField(VID_EXECUTION_RESULT, result);
   sendMessage(msg);
}
