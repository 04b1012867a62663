// One check of a business service or prototype: the condition (an object's
// status, an item's thresholds or a script) whose state the service rolls
// up into its own.
//
// So far a check holds only what a client is told and may change of it: it
// is neither executed nor stored, and a script check keeps its source
// without compiling it.
//
// Thread-safety: the mutex guards every field; fillMessage takes it.
#pragma once

#include <ovmutex.h>
#include <ovsharedstring.h>
#include <ovstring.h>

#include <cstdint>

class OVCPMessage;

// The states of a service and of each of its checks.
enum class BusinessServiceState : int32_t
{
   OPERATIONAL = 0,
   DEGRADED = 2,
   FAILED = 4
};

enum class BusinessServiceCheckType : int16_t
{
   NONE = 0,
   SCRIPT = 1,
   DCI = 2,
   OBJECT = 3
};

class BusinessServiceCheck
{
 public:
   // An automatic check of the service (prototypeServiceId is the service):
   // a new id, normal state; "Unnamed" when no description is given.
   BusinessServiceCheck(uint32_t serviceId, BusinessServiceCheckType type, uint32_t relatedObject, uint32_t relatedDci,
                        const wchar_t *description, int32_t statusThreshold);
   // A check a user creates: a new id, an object check on nothing yet.
   explicit BusinessServiceCheck(uint32_t serviceId);
   virtual ~BusinessServiceCheck() = default;

   BusinessServiceCheck(const BusinessServiceCheck &) = delete;
   BusinessServiceCheck &operator=(const BusinessServiceCheck &) = delete;

   uint32_t getId() const { return m_id; }
   uint32_t getServiceId() const { return m_serviceId; }
   BusinessServiceCheckType getType() const;
   int32_t getState() const;
   uint32_t getRelatedObject() const;
   uint32_t getRelatedDci() const;
   // The business service ticket open for the check; 0 when none.
   uint32_t getCurrentTicketId() const;
   String getFailureReason() const;
   SharedString getDescription() const;
   // A check made by a configuration poll or copied from a prototype; users
   // may delete it but not change it.
   bool isAutomatic() const { return m_prototypeServiceId != 0; }
   // Takes each of type, object, item, script, description and status
   // threshold that the message holds.
   void modifyFromMessage(const OVCPMessage &msg);
   // The check's fields from baseId on: id, type, failure reason, item,
   // object, status threshold, description, state, prototype service,
   // prototype check, service; baseId + 7 holds the script when there is one.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;

 private:
   const uint32_t m_id;
   const uint32_t m_serviceId;
   uint32_t m_prototypeServiceId;
   uint32_t m_prototypeCheckId = 0;
   SharedString m_description;
   BusinessServiceCheckType m_type;
   uint32_t m_relatedObject;
   uint32_t m_relatedDci;
   int32_t m_state = static_cast<int32_t>(BusinessServiceState::OPERATIONAL);
   int32_t m_statusThreshold;
   uint32_t m_currentTicketId = 0;
   String m_script;
   wchar_t m_failureReason[256] = L"";
   mutable Mutex m_mutex;
};
