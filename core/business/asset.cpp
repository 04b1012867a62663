// An asset's link to the object it describes and its properties; each change of a property is
// validated first and then written to the asset change log.
#include "ovcore-business-asset.h"
#include "ovcore-business-asset-changes.h"

#include <ovrcc.h>
#include <ovtext.h>

#include <algorithm>

Asset::Asset() = default;

Asset::Asset(const wchar_t *assetName)
{
   wcslcpy(name, assetName, NAME_SIZE);
}

// The properties are taken as they are, without validation or change log entries.
Asset::Asset(const wchar_t *assetName, const StringMap &properties) : m_properties(properties)
{
   wcslcpy(name, assetName, NAME_SIZE);
}

uint32_t Asset::getLinkedObjectId() const
{
   LockGuard guard(m_mutex);
   return m_linkedObjectId;
}

time_t Asset::getLastUpdateTimestamp() const
{
   LockGuard guard(m_mutex);
   return m_lastUpdateTimestamp;
}

uint32_t Asset::getLastUpdateUserId() const
{
   LockGuard guard(m_mutex);
   return m_lastUpdateUserId;
}

String Asset::getLinkedComponentId() const
{
   // The lock covers the copying of the text; a reference to the member could change under the
   // caller once it is released.
   LockGuard guard(m_mutex);
   return m_linkedComponentId;
}

void Asset::setLinkedObject(uint32_t objectId, const wchar_t *component)
{
   {
      // The object id and the component are set under one lock, so isLinkedToComponent can't see
      // the new id with the old component.
      LockGuard guard(m_mutex);
      m_linkedObjectId = objectId;
      // A null component clears the old one, and a longer id is cut to
      // ASSET_COMPONENT_ID_MAX_LENGTH characters.
      m_linkedComponentId = (component != nullptr) ? String(component, std::min<size_t>(wcslen(component), ASSET_COMPONENT_ID_MAX_LENGTH)) : String();
   }
   setModified(CHANGE_CLASS_DATA);
}

bool Asset::isLinkedToComponent(uint32_t objectId, const wchar_t *serial) const
{
   LockGuard guard(m_mutex);
   return (m_linkedObjectId == objectId) && m_linkedComponentId.equals(serial);
}

std::shared_ptr<String> Asset::getProperty(const wchar_t *propertyName) const
{
   LockGuard guard(m_mutex);
   const wchar_t *value = m_properties.get(propertyName);
   // A null pointer means that the property is not set, which keeps it apart from one set to an
   // empty text.
   return (value != nullptr) ? std::make_shared<String>(value) : nullptr;
}

StringMap Asset::getProperties() const
{
   LockGuard guard(m_mutex);
   return m_properties;
}

bool Asset::isSamePropertyValue(const wchar_t *propertyName, const wchar_t *value) const
{
   LockGuard guard(m_mutex);
   const wchar_t *current = m_properties.get(propertyName);
   return (current != nullptr) && (wcscmp(current, value) == 0);
}

AssetResult Asset::setProperty(const wchar_t *propertyName, const wchar_t *value, uint32_t userId)
{
   // An unchanged value returns at once, without a log entry or a new update time. It also keeps
   // the uniqueness check from finding this very asset as the holder of the value.
   if (isSamePropertyValue(propertyName, value))
      return {RCC_SUCCESS, String()};
   // Validation runs before the mutex is taken, because it asks for the schema lock and, for
   // unique attributes, locks the other assets one by one. Two assets validating under their own
   // mutexes could wait for each other forever.
   AssetResult result = ValidateAssetPropertyValue(propertyName, value);
   if (result.first != RCC_SUCCESS)
      return result;
   {
      LockGuard guard(m_mutex);
      // getProperty locks the same mutex again, so this needs a mutex its holder can lock twice.
      // It returns a copy, which stays readable for the log after set has replaced the stored
      // text.
      std::shared_ptr<String> oldValue = getProperty(propertyName);
      m_properties.set(propertyName, value);
      // Another thread may have stored the same value since the first look.
      if ((oldValue != nullptr) && oldValue->equals(value))
         return {RCC_SUCCESS, String()};
      // The change is logged while the mutex is held, so entries for one asset follow the order of
      // its changes and carry the object linked at that moment.
      if (oldValue != nullptr)
         LogAssetChange(id, propertyName, ASSET_OPERATION_UPDATE, oldValue->cstr(), value, userId, m_linkedObjectId);
      else
         LogAssetChange(id, propertyName, ASSET_OPERATION_CREATE, L"", value, userId, m_linkedObjectId);
      m_lastUpdateTimestamp = time(nullptr);
      m_lastUpdateUserId = userId;
   }
   setModified(CHANGE_CLASS_DATA);
   return {RCC_SUCCESS, String()};
}

uint32_t Asset::deleteProperty(const wchar_t *propertyName, uint32_t userId)
{
   // Asked before the mutex is taken, as it needs the schema lock. A name missing from the schema
   // counts as not mandatory and ends below as an unknown attribute, like a property that isn't
   // set.
   if (IsMandatoryAssetProperty(propertyName))
      return RCC_ASSET_PROPERTY_MANDATORY;
   {
      LockGuard guard(m_mutex);
      const wchar_t *value = m_properties.get(propertyName);
      if (value == nullptr)
         return RCC_UNKNOWN_ASSET_ATTRIBUTE;
      // Logged before the removal because value points into the map and would dangle afterwards.
      LogAssetChange(id, propertyName, ASSET_OPERATION_DELETE, value, nullptr, userId, m_linkedObjectId);
      m_properties.remove(propertyName);
      m_lastUpdateTimestamp = time(nullptr);
      m_lastUpdateUserId = userId;
   }
   setModified(CHANGE_CLASS_DATA);
   return RCC_SUCCESS;
}

// Follows the removal of an attribute from the schema, so it skips the mandatory check and the
// change log and leaves the last update alone. AssetSchemaEdit::remove calls it under the schema
// write lock, so it must not call functions that take that lock.
void Asset::deleteCachedProperty(const wchar_t *propertyName)
{
   {
      LockGuard guard(m_mutex);
      // Assets without the property return here and are not marked as modified.
      if (!m_properties.contains(propertyName))
         return;
      m_properties.remove(propertyName);
   }
   // No change class is passed, unlike in deleteProperty: the stored rows were already deleted
   // together with the attribute.
   setModified(0);
}
