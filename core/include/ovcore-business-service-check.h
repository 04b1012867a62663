// One check of a business service or prototype: the condition (an object's
// status, an item's thresholds or a script) whose state the service rolls
// up into its own. A check that fails opens a ticket, a row that stays open
// until the check leaves the failed state; the ticket rows are written off
// the polling thread, one job after another (see
// ovcore-business-service-tickets.h).
//
// Thread-safety: the mutex guards every field and is held for a whole
// evaluation, the script run included.
#pragma once

#include <ovmutex.h>
#include <ovsharedstring.h>
#include <ovstring.h>

#include <cstdint>
#include <ctime>
#include <memory>

class OVCPMessage;
class OVSL_Program;
struct db_handle_t;
struct db_result_t;
typedef struct json_t json_t;

// The states of a service and of each of its checks (object status codes).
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

// A ticket a check has just opened, carried to the jobs that write it and
// its copies for the service's ancestors.
struct BusinessServiceTicketData
{
   uint32_t ticketId = 0;
   uint32_t checkId = 0;
   uint32_t serviceId = 0;
   time_t timestamp = 0;
   wchar_t reason[256] = L"";
   wchar_t checkDescription[1024] = L"";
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
   // A copy of a prototype's check for one of its services: a new id, the
   // description shared with the source, normal state and no ticket.
   BusinessServiceCheck(uint32_t serviceId, const BusinessServiceCheck &source);
   // One row of "SELECT id,service_id,prototype_service_id,prototype_check_id,
   // type,description,related_object,related_dci,status_threshold,content,
   // status,current_ticket,failure_reason": the stored state and open ticket
   // survive a restart.
   BusinessServiceCheck(db_result_t *result, int row);
   virtual ~BusinessServiceCheck();

   BusinessServiceCheck(const BusinessServiceCheck &) = delete;
   BusinessServiceCheck &operator=(const BusinessServiceCheck &) = delete;

   uint32_t getId() const { return m_id; }
   uint32_t getServiceId() const { return m_serviceId; }
   uint32_t getPrototypeServiceId() const { return m_prototypeServiceId; }
   uint32_t getPrototypeCheckId() const { return m_prototypeCheckId; }
   BusinessServiceCheckType getType() const;
   int32_t getState() const;
   int32_t getStatusThreshold() const;
   void setStatusThreshold(int32_t threshold);
   uint32_t getRelatedObject() const;
   uint32_t getRelatedDci() const;
   // The business service ticket open for the check; 0 when none.
   uint32_t getCurrentTicketId() const;
   String getFailureReason() const;
   // A copy of the description's text.
   SharedString getDescription() const;
   // A check made by a configuration poll or copied from a prototype; users
   // may delete it but not change it.
   bool isAutomatic() const { return m_prototypeServiceId != 0; }

   // Takes type, script, related object and item and threshold of the
   // prototype's check; the description stays.
   void updateFromPrototype(const BusinessServiceCheck &source);
   // Whether a check runs a script once the message is applied to it (to a
   // new check when check is null): the message makes it or leaves it a
   // script check, or gives it a script.
   static bool RunsScriptAfter(const OVCPMessage &msg, const BusinessServiceCheck *check);
   // The same for a JSON document as modifyFromJSON takes it.
   static bool RunsScriptAfter(json_t *json, const BusinessServiceCheck *check);
   // Takes each of type, object, item, script, description and status
   // threshold that the message holds; RCC_INVALID_ARGUMENT, with nothing
   // changed, for a status threshold outside 0..4.
   uint32_t modifyFromMessage(const OVCPMessage &msg);
   // Checks every key before it changes anything: RCC_INVALID_ARGUMENT or
   // RCC_SCRIPT_COMPILATION_ERROR with the reason in errorText.
   uint32_t modifyFromJSON(json_t *json, String *errorText);
   // The check's fields from baseId on: id, type, failure reason, item,
   // object, status threshold, description, state, prototype service,
   // prototype check, service; baseId + 7 holds the script when there is one.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   json_t *toJson() const;
   // Merges the row; false when the statement fails.
   bool saveToDatabase(db_handle_t *hdb) const;

   // Evaluates the check and returns its new state. Entering the failed
   // state opens a ticket and fills ticketData with it; leaving it queues
   // the ticket's closing.
   int32_t execute(const std::shared_ptr<BusinessServiceTicketData> &ticketData);
   // Queues the closing of the open ticket and forgets it.
   void closeTicket();

 private:
   void compileScriptLocked();
   int32_t evaluateScriptLocked();
   int32_t evaluateDciLocked();
   int32_t evaluateObjectLocked();
   void openTicket(const std::shared_ptr<BusinessServiceTicketData> &ticketData);
   void closeTicketLocked(int32_t newState);
   void setFailureReasonLocked(const wchar_t *reason);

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
   std::unique_ptr<OVSL_Program> m_program;
   wchar_t m_failureReason[256] = L"";
   mutable Mutex m_mutex;
};
