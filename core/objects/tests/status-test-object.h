// Objects for status tests: a leaf whose status a test sets as its class's
// own contribution (so that setting it runs the real calculation and
// propagation), with a count of recalculations and an optional explanation
// text, and a small tree builder.
#pragma once

#include "netobj-test-object.h"

#include <ovstring.h>

#include <atomic>
#include <memory>

class StatusObject : public TestObject
{
 public:
   StatusObject(uint32_t objectId, const wchar_t *objectName) : TestObject(objectId, objectName) {}

   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override
   {
      additionalStatusCalls++;
      if (explanation != nullptr && additionalExplanation != nullptr)
         explanation->append(additionalExplanation);
      return additionalStatus;
   }

   void calculateCompoundStatus(bool forcedRecalc) override
   {
      recalculations++;
      NetObj::calculateCompoundStatus(forcedRecalc);
   }

   // Takes the status as its own contribution and recalculates.
   void reportStatus(int status)
   {
      additionalStatus = status;
      calculateCompoundStatus(false);
   }
   // Sets the status directly, as a poll or a management change would.
   void setStatus(int status) { m_status = status; }
   int status() const { return m_status; }
   void markDeleted() { m_isDeleted = true; }

   std::atomic<int> additionalStatus{STATUS_UNKNOWN};
   const wchar_t *additionalExplanation = nullptr;
   std::atomic<int> additionalStatusCalls{0};
   std::atomic<int> recalculations{0};
};

inline std::shared_ptr<StatusObject> MakeStatusObject(uint32_t id, const wchar_t *name, int status = STATUS_UNKNOWN)
{
   auto object = std::make_shared<StatusObject>(id, name);
   object->setStatus(status);
   return object;
}
