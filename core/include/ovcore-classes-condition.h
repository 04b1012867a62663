// A condition object: turns the current values of several data collection
// items, of any objects, into one state, active or inactive, by a script
// run at the condition polling interval. Each change of state sets the
// configured status and posts the activation or deactivation event; a
// failed run sets Unknown and keeps the state, so the next successful run
// decides from it. The inputs also tell the items how many values to keep
// cached.
//
// A client's change of the inputs is refused whole (RCC_ACCESS_DENIED)
// when the editing user may not read an input's object or item: the
// condition's status and events would show those values.
//
// Thread-safety: m_mutex guards the inputs, the script, the settings, the
// state, the queued flag and the last poll time; the script runs without
// it on a copy of the inputs, on the status poll's thread.
#pragma once

#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"

#include <ovarray.h>

#include <memory>

class OVSL_Program;
class OVSL_VM;
class OVSL_Value;

struct INPUT_DCI
{
   uint32_t id;     // the item
   uint32_t nodeId; // the object that owns it, any data collection target
   int32_t function;
   int32_t polls; // 0 to 65,535, as a client gives it
};

class ConditionObject : public NetObj, public Pollable
{
 public:
   // For the tree load.
   ConditionObject();
   // A hidden condition stays out of clients' sight until it is published.
   explicit ConditionObject(bool hidden);
   ~ConditionObject() override;

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t checkMessageModification(const OVCPMessage &msg, ClientSession *session) const override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   int getObjectClass() const override { return OBJECT_CONDITION; }
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // The status is set by the evaluation alone.
   void calculateCompoundStatus(bool forcedRecalc) override {}
   json_t *toJson(uint32_t flags) override;

   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   // Granted once more than the polling interval has passed since the last
   // poll, and never while one is queued or running.
   bool lockForStatusPoll() override;

   // Runs the script over the inputs' values and moves the state.
   void check();
   // How many values the item must keep for the first input reading it; 0
   // when no input does.
   uint32_t getCacheSizeForDCI(uint32_t dciId) const override;

   bool isActive() const;
   // Whether the code is its activation or deactivation event.
   bool isUsingEvent(uint32_t eventCode) const;
   StructArray<INPUT_DCI> getInputs() const;

 private:
   // Replaces source and program; a source that does not compile keeps
   // no program. Called under m_mutex.
   void setScript(const wchar_t *source);
   bool loadInputs(db_handle_t *hdb);
   bool saveInputs(db_handle_t *hdb);
   // RCC_INVALID_OBJECT_ID when an input's object does not exist,
   // RCC_ACCESS_DENIED when the user may not read its object or item.
   static uint32_t checkInputAccess(const StructArray<INPUT_DCI> &inputs, uint32_t userId);
   static StructArray<INPUT_DCI> readInputs(const OVCPMessage &msg);
   // The value the script sees for one input: null when its object, item
   // or value is missing.
   static OVSL_Value *readInputValue(OVSL_VM *vm, const INPUT_DCI &input);
   // Under m_mutex: the new status and state; clients are told of a change.
   void moveTo(int status, bool active);
   // The source object, or the server's own event source when it is 0.
   void postStateEvent(uint32_t code, uint32_t sourceObject, int previousStatus, int currentStatus);
   void applyResult(bool result, int previousStatus);

   StructArray<INPUT_DCI> m_inputs;
   wchar_t *m_scriptSource = nullptr;
   std::unique_ptr<OVSL_Program> m_script;
   uint32_t m_activationEventCode;
   uint32_t m_deactivationEventCode;
   uint32_t m_sourceObject = 0;
   int32_t m_activeStatus;
   int32_t m_inactiveStatus;
   bool m_isActive = false;
   time_t m_lastPoll = 0;
   bool m_queuedForPolling = false;
};
