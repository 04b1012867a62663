// Business services: a business service rolls the state of the objects,
// items and scripts it depends on (its checks) and of the services below it
// up into one state for a service the organisation offers; a prototype
// discovers instances and creates one business service per instance.
//
// A service's status poll runs its checks, opens tickets for checks that
// fail (copied to every service above), records the periods it spends
// failed and posts an event for each change of its state; its
// configuration poll keeps the automatic checks of its two filters in
// step (filter 0 objects, filter 1 items). A prototype's instance
// discovery poll creates, keeps and removes its services.
//
// Thread-safety: as NetObj; the check list has a mutex of its own, a check
// guards its own fields, the state changes under a mutex of its own, and
// the polls of one object run under its poller lock. Prototype changes
// reach its services on the "MAIN" pool, one prototype's in order.
#pragma once

#include "ovcore-business-service-check.h"
#include "ovcore-classes-autobind.h"
#include "ovcore-classes-container.h"
#include "ovcore-objects-pollable.h"

#include <ovmutex.h>
#include <ovstring.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class BusinessServicePrototype;
class StringMap;

// Change bits of business services and prototypes: their own row, and
// their check list.
#define CHANGE_BIZSVC_PROPERTIES 0x00040000u
#define MODIFY_BIZSVC_CHECKS 0x00080000u

// Instance discovery methods of prototypes.
#define IDM_AGENT_LIST 1
#define IDM_AGENT_TABLE 2
#define IDM_SCRIPT 5

// Who hears of changed and deleted checks (the client sessions); set once
// at start-up.
struct BusinessServiceCheckObservers
{
   std::function<void(const NetObj &service, const BusinessServiceCheck &check)> onUpdate;
   std::function<void(const NetObj &service, uint32_t checkId)> onDelete;
};
void SetBusinessServiceCheckObservers(BusinessServiceCheckObservers observers);

class BaseBusinessService : public AbstractContainer, public AutoBindTarget
{
 public:
   ~BaseBusinessService() override;

   using NetObj::fillMessage;
   using NetObj::modifyFromJSON;
   using NetObj::modifyFromMessage;

   // The checks as they are now; the caller may walk them without a lock.
   std::vector<std::shared_ptr<BusinessServiceCheck>> getChecks() const;
   std::shared_ptr<BusinessServiceCheck> getCheck(uint32_t checkId) const;
   // VID_CHECK_ID 0 creates a check; changed receives the check on
   // success. RCC_INVALID_BUSINESS_CHECK_ID for an unknown id,
   // RCC_CHECK_NOT_EDITABLE for an automatic check, RCC_INVALID_ARGUMENT
   // for a status threshold outside 0..4.
   uint32_t modifyCheckFromMessage(const OVCPMessage &msg, std::shared_ptr<BusinessServiceCheck> *changed = nullptr);
   // RCC_INVALID_BUSINESS_CHECK_ID for an unknown id; automatic checks may
   // go too.
   uint32_t deleteCheck(uint32_t checkId);
   // A new check from JSON; nothing is kept on failure (errorText tells why).
   uint32_t createCheckFromJSON(json_t *json, std::shared_ptr<BusinessServiceCheck> *outCheck, String *errorText);
   uint32_t modifyCheckFromJSON(uint32_t checkId, json_t *json, String *errorText);

   uint32_t getObjectStatusThreshold() const;
   uint32_t getDciStatusThreshold() const;

   virtual void onCheckModify(const std::shared_ptr<BusinessServiceCheck> &check) {}
   virtual void onCheckDelete(uint32_t checkId) {}

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   json_t *toJson(uint32_t flags) override;

 protected:
   BaseBusinessService();
   explicit BaseBusinessService(const wchar_t *name);

   bool loadChecksFromDatabase(db_handle_t *hdb);
   // Appends under the check mutex and marks the list changed.
   void appendCheck(const std::shared_ptr<BusinessServiceCheck> &check);
   // Tells the client sessions of a changed check.
   static void notifyCheckUpdate(const NetObj &owner, const BusinessServiceCheck &check);
   std::shared_ptr<BusinessServiceCheck> findCheckLocked(uint32_t checkId) const;

   std::vector<std::shared_ptr<BusinessServiceCheck>> m_checks;
   std::vector<uint32_t> m_deletedChecks;
   mutable Mutex m_checkMutex;
   uint32_t m_objectStatusThreshold = 0;
   uint32_t m_dciStatusThreshold = 0;
};

class BusinessService : public BaseBusinessService, public Pollable
{
 public:
   BusinessService();
   explicit BusinessService(const wchar_t *name);
   // The service a prototype's instance discovery makes for one instance:
   // the prototype's thresholds, filters and binding flags.
   BusinessService(const BusinessServicePrototype &prototype, const wchar_t *name, const wchar_t *instance);
   BusinessService(const wchar_t *name, uint32_t prototypeId, const wchar_t *instance);
   ~BusinessService() override;

   int getObjectClass() const override { return OBJECT_BUSINESSSERVICE; }
   bool isEventSource() const override { return true; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   void prepareForDeletion() override;
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;

   BusinessServiceState getServiceState() const { return static_cast<BusinessServiceState>(m_serviceState.load()); }
   void setServiceState(BusinessServiceState state) { m_serviceState.store(static_cast<int32_t>(state)); }
   // 0 for a service no prototype made.
   uint32_t getPrototypeId() const { return m_prototypeId; }
   // Empty for a service no prototype made.
   const String &getInstance() const { return m_instance; }

   int32_t getMostCriticalCheckStatus() const;
   int32_t getMostCriticalChildServiceState() const;
   std::shared_ptr<BusinessService> getParentService() const;
   // A child service changed its state: recompute this one.
   void onChildStateChange();
   void changeState(int32_t newState);
   // Sets the threshold of this service's own automatic checks of the type.
   void updateThresholds(uint32_t value, BusinessServiceCheckType type);

   void validateAutomaticObjectChecks();
   void validateAutomaticDCIChecks();

   // Keeping an instance in step with its prototype.
   void updateFromPrototype(const BusinessServicePrototype &prototype);
   void updateCheckFromPrototype(const std::shared_ptr<BusinessServiceCheck> &check);
   void deleteCheckFromPrototype(uint32_t prototypeCheckId);

   // The copies of a newly opened ticket for every business service above.
   void addTicketToParents(const BusinessServiceTicketData &ticketData);
   // This service's id after those of the services above it, once per path.
   void listTicketCopyHolders(std::vector<uint32_t> *serviceIds);

 private:
   void openDowntime();
   void closeDowntime();
   std::shared_ptr<BusinessServiceCheck> findAutomaticCheck(BusinessServiceCheckType type, uint32_t objectId, uint32_t dciId) const;
   std::vector<std::shared_ptr<BusinessServiceCheck>> copiesOfNewTemplateChecks(
       const std::vector<std::shared_ptr<BusinessServiceCheck>> &templates) const;
   std::vector<std::shared_ptr<BusinessServiceCheck>>::const_iterator findPrototypeCopyLocked(uint32_t prototypeCheckId) const;
   void mergeTemplateCheckLocked(const BusinessServiceCheck &source, const std::vector<std::shared_ptr<BusinessServiceCheck>> &copies);

   std::atomic<int32_t> m_serviceState{static_cast<int32_t>(BusinessServiceState::OPERATIONAL)};
   uint32_t m_prototypeId = 0;
   String m_instance;
   Mutex m_stateMutex;
};

class BusinessServicePrototype : public BaseBusinessService, public Pollable
{
 public:
   BusinessServicePrototype();
   BusinessServicePrototype(const wchar_t *name, int instanceDiscoveryMethod);
   ~BusinessServicePrototype() override;

   int getObjectClass() const override { return OBJECT_BUSINESSSERVICEPROTOTYPE; }
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   uint32_t modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void onCheckModify(const std::shared_ptr<BusinessServiceCheck> &check) override;
   void onCheckDelete(uint32_t checkId) override;

   void instanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   bool lockForInstanceDiscoveryPoll() override;

   int getInstanceDiscoveryMethod() const;
   // The services this prototype made that still exist.
   std::vector<std::shared_ptr<BusinessService>> getServices() const;
   // Instance key to display name, or null when the instances cannot be read.
   std::unique_ptr<StringMap> getInstances();

 private:
   std::unique_ptr<StringMap> getInstancesFromAgentList(uint32_t sourceId, const String &data);
   std::unique_ptr<StringMap> getInstancesFromAgentTable(uint32_t sourceId, const String &data);
   std::unique_ptr<StringMap> getInstancesFromScript(const String &data);
   std::unique_ptr<StringMap> filterInstances(std::unique_ptr<StringMap> instances, uint32_t sourceId);
   void compileInstanceDiscoveryFilterScript();
   void processRelatedServices(std::function<void(BusinessServicePrototype &, BusinessService &)> update);
   void createInstanceService(const wchar_t *key, const wchar_t *displayName);

   int m_instanceDiscoveryMethod = 0;
   uint32_t m_instanceSource = 0;
   String m_instanceDiscoveryData;
   String m_instanceDiscoveryFilter;
   std::shared_ptr<OVSL_Program> m_filterProgram;
};
