// An asset: a record of the physical inventory, linked to the monitored
// object (or one hardware component of it) that it describes, with
// properties named by the asset attribute schema.
//
// The link and the last change are stored in "assets", the properties in
// "asset_properties", one row each.
//
// Thread-safety: the link and the properties are read and written under the
// object's mutex; validation runs without it.
#pragma once

#include "ovcore-business-asset-schema.h"
#include "ovcore-objects-netobj.h"

#include <ovstring.h>
#include <ovstrmap.h>

#include <memory>

class ServerConsole;
class StringList;

// Longest component identifier kept.
#define ASSET_COMPONENT_ID_MAX_LENGTH 63

class Asset : public NetObj
{
 public:
   Asset();
   explicit Asset(const wchar_t *name);
   // The initial properties are taken as they are, unchecked.
   Asset(const wchar_t *name, const StringMap &properties);

   int getObjectClass() const override { return OBJECT_ASSET; }
   // A script object of the class "Asset" holding this asset.
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // The link, the last change and the properties besides NetObj's fields.
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   json_t *toJson(uint32_t flags) override;
   // An asset's status is always normal, whatever it holds.
   void calculateCompoundStatus(bool forcedRecalc) override;
   // A link left is removed, with its record and event.
   void prepareForDeletion() override;

   uint32_t getLinkedObjectId() const override;
   // Empty when the whole object is linked.
   String getLinkedComponentId() const;
   // objectId 0 and a null component unlink; the change is marked for saving.
   void setLinkedObject(uint32_t objectId, const wchar_t *component);
   // Linked with that object's component of this serial (empty: the object
   // itself), compared exactly.
   bool isLinkedToComponent(uint32_t objectId, const wchar_t *serial) const;
   void dumpProperties(ServerConsole *console) const;

   // Null when the property is not set.
   std::shared_ptr<String> getProperty(const wchar_t *name) const;
   StringMap getProperties() const;
   // The same as an object of name: value texts, new for the caller.
   json_t *getPropertiesAsJson() const;
   // The property as a script value: a boolean attribute's value is true for
   // "yes", "true" or "on" (any case) or a non-zero number, other values are
   // their text, and an attribute without a value is null. Null (no value
   // at all) for a name the schema does not define.
   OVSL_Value *getPropertyValueForOVSL(OVSL_VM *vm, const wchar_t *name) const;
   // When a user last changed the properties, and who.
   time_t getLastUpdateTimestamp() const;
   uint32_t getLastUpdateUserId() const;
   bool isSamePropertyValue(const wchar_t *name, const wchar_t *value) const;
   // A value that differs from the current one is validated first; a change
   // is logged to the asset change log in the user's name and marked.
   AssetResult setProperty(const wchar_t *name, const wchar_t *value, uint32_t userId);
   // RCC_ASSET_PROPERTY_MANDATORY for a mandatory attribute,
   // RCC_UNKNOWN_ASSET_ATTRIBUTE when the property is not set; a removal is
   // logged to the asset change log in the user's name and marked.
   uint32_t deleteProperty(const wchar_t *name, uint32_t userId);
   // Drops the value of an attribute removed from the schema, whose stored
   // values go with it: nothing is logged.
   void deleteCachedProperty(const wchar_t *name);
   // Fills the properties of system types Vendor, Model and IP address from
   // the linked object or component, and runs the autofill scripts of the
   // other attributes with the linked object as their object.
   void autoFillProperties() override;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

 private:
   // With m_mutex held.
   json_t *propertiesToJsonLocked() const;
   // setProperty by the system (user 0), the failure told to the poll and
   // raised as SYS_ASSET_AUTO_UPDATE_FAILED on the linked object.
   void applyAutofillValue(const String &attribute, AMDataType dataType, NetObj *object, const String &value);
   void runAutofillScript(OVSL_VM *vm, const String &attribute, AMDataType dataType, const StringList *enumValues, NetObj *object,
                          const StringMap &properties);

   uint32_t m_linkedObjectId = 0;
   String m_linkedComponentId;
   StringMap m_properties;
   time_t m_lastUpdateTimestamp = 0;
   uint32_t m_lastUpdateUserId = 0;
};
