// The dashboard's elements: the operations that edit them one by one, the
// copies a template hands its instances, and the script support of the
// script-bearing elements.
#include "ovcore-classes-dashboard.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <algorithm>

// Keeps the element list, the column count and the references collected from the element documents
// in step under m_mutex, which DelegateObject shares. Changes of the list are made under the
// mutex, and markElementsChanged follows once it is released. Whole lists go through
// replaceElements, which takes the elements over instead of copying them; copyElementsFrom feeds
// it with copies of a template's elements. Editing operations name an element by GUID, while the
// script functions use its current index.
DashboardBase::DashboardBase() : Pollable(this, POLL_TYPE_AUTOBIND), AutoBindTarget(this), DelegateObject(m_mutex)
{
   m_status = STATUS_NORMAL;
   m_asDelegate = this;
}

DashboardBase::DashboardBase(const wchar_t *dashboardName)
    : AbstractContainer(dashboardName), Pollable(this, POLL_TYPE_AUTOBIND), AutoBindTarget(this), DelegateObject(m_mutex)
{
   m_status = STATUS_NORMAL;
   m_asDelegate = this;
}

// The delegated constructor sets up the bases first. Unlike updateFromTemplate, nothing is marked
// as changed here.
DashboardBase::DashboardBase(const wchar_t *dashboardName, DashboardBase *source) : DashboardBase(dashboardName)
{
   copyElementsFrom(source);
   // copyElementsFrom has released the source's mutex, so it is taken again for the flags. All of
   // them are copied, DF_SCROLLABLE included.
   LockGuard guard(source->m_mutex);
   NetObj::m_flags = source->NetObj::m_flags;
}

void DashboardBase::calculateCompoundStatus(bool)
{
   setCompoundStatus(STATUS_NORMAL);
}

// Starts from nothing, so that objects named only by a removed or replaced document drop out,
// while those another element still names stay. The caller holds m_mutex.
void DashboardBase::rebuildReferences()
{
   clearReferences();
   for (DashboardElement *element : m_elements)
      addReferences(element->data);
}

// Afterwards the passed array is empty and no longer an owner. A null array just removes all
// elements.
void DashboardBase::replaceElements(ObjectArray<DashboardElement> *elements)
{
   m_elements.clear();
   if (elements != nullptr)
   {
      for (DashboardElement *element : *elements)
         m_elements.add(element);
      // Ownership is given up before the clear; in the other order, the clear would destroy the
      // elements that m_elements now holds.
      elements->setOwner(Ownership::False);
      elements->clear();
   }
   rebuildReferences();
}

// Elements and column count are read under one lock, so both belong to the same state of the
// source. That lock is released before this dashboard's own is taken, so the function itself never
// holds both.
void DashboardBase::copyElementsFrom(DashboardBase *source)
{
   ObjectArray<DashboardElement> copies(0, 16, Ownership::True);
   int32_t columns;
   // DashboardTemplate::rewriteInstances arrives here with this mutex already held, so it must
   // allow the same thread to lock it again.
   source->m_mutex.lock();
   // copy() generates a new GUID, so an instance's elements have other GUIDs than the template's,
   // and get new ones at each update.
   for (DashboardElement *element : source->m_elements)
      copies.add(element->copy());
   columns = source->m_numColumns;
   source->m_mutex.unlock();

   LockGuard guard(m_mutex);
   replaceElements(&copies);
   m_numColumns = columns;
}

void DashboardBase::updateFromTemplate(DashboardBase *source)
{
   copyElementsFrom(source);
   markElementsChanged();
}

void DashboardBase::markElementsChanged()
{
   setModified(CHANGE_CLASS_DATA);
}

// Returns -1 for an unknown GUID. The index holds only as long as the caller keeps m_mutex.
int DashboardBase::findElement(const uuid &guid) const
{
   for (int i = 0; i < m_elements.size(); i++)
   {
      if (m_elements.get(i)->guid == guid)
         return i;
   }
   return -1;
}

void DashboardBase::setColumnCount(int32_t count)
{
   m_mutex.lock();
   m_numColumns = count;
   m_mutex.unlock();
   markElementsChanged();
}

int32_t DashboardBase::getColumnCount() const
{
   LockGuard guard(m_mutex);
   return m_numColumns;
}

int DashboardBase::getElementCount() const
{
   LockGuard guard(m_mutex);
   return m_elements.size();
}

// Takes over data and layout whatever the result: on a refusal the unique_ptr releases them, so
// the caller must not. guid is written only on success.
uint32_t DashboardBase::addElement(int32_t type, json_t *data, json_t *layout, uint32_t userId, uuid *guid)
{
   auto element = std::make_unique<DashboardElement>(uuid::generate(), type, data, layout);
   uint32_t rcc = CheckDelegateReferences(data, userId);
   if (rcc != RCC_SUCCESS)
      return rcc;
   *guid = element->guid;
   m_mutex.lock();
   // A new element can only add references, so no rebuild is needed. This comes before release(),
   // after which element is null.
   addReferences(element->data);
   m_elements.add(element.release());
   m_mutex.unlock();
   markElementsChanged();
   return RCC_SUCCESS;
}

// Takes over data and layout on every path, including the refusals. A null layout keeps the old
// one, whereas a null data removes the element's document.
uint32_t DashboardBase::updateElement(const uuid &guid, json_t *data, json_t *layout, uint32_t userId)
{
   uint32_t rcc = CheckDelegateReferences(data, userId);
   if (rcc != RCC_SUCCESS)
   {
      json_decref(data);
      json_decref(layout);
      return rcc;
   }
   m_mutex.lock();
   int index = findElement(guid);
   if (index == -1)
   {
      m_mutex.unlock();
      json_decref(data);
      json_decref(layout);
      return RCC_INVALID_ARGUMENT;
   }
   DashboardElement *element = m_elements.get(index);
   json_decref(element->data);
   element->data = data;
   if (layout != nullptr)
   {
      json_decref(element->layout);
      element->layout = layout;
   }
   // The old document's references must go, which adding the new ones alone would not achieve.
   rebuildReferences();
   m_mutex.unlock();
   markElementsChanged();
   return RCC_SUCCESS;
}

bool DashboardBase::removeElement(const uuid &guid)
{
   m_mutex.lock();
   int index = findElement(guid);
   if (index != -1)
   {
      m_elements.remove(index);
      rebuildReferences();
   }
   m_mutex.unlock();
   // An unknown GUID changes nothing, so nothing is marked for saving.
   if (index == -1)
      return false;
   markElementsChanged();
   return true;
}

// The position is the index the element has after the move: in A B C D, moving A to 2 takes it
// out, leaving B C D, and inserts it at 2, giving B C A D. The set of elements stays the same, so
// the references are not rebuilt.
bool DashboardBase::moveElement(const uuid &guid, int32_t position)
{
   m_mutex.lock();
   int index = findElement(guid);
   if (index != -1)
   {
      // Positions outside the list go to its ends: with four elements, 9 becomes 3 and -1 becomes
      // 0. A found element means that the list is not empty, so the upper limit is at least 0.
      int target = std::clamp(position, 0, m_elements.size() - 1);
      if (target != index)
         m_elements.insert(target, m_elements.unlink(index));
   }
   m_mutex.unlock();
   if (index == -1)
      return false;
   markElementsChanged();
   return true;
}

// Differs from toJson in naming the data "config" and adding "index", the number that
// getElementScript and isElementContextObject expect.
json_t *DashboardBase::getElementsAsJson() const
{
   json_t *elements = json_array();
   LockGuard guard(m_mutex);
   for (int i = 0; i < m_elements.size(); i++)
   {
      const DashboardElement *element = m_elements.get(i);
      json_t *entry = json_object();
      json_object_set_new(entry, "index", json_integer(i));
      json_object_set_new(entry, "guid", json_string_w(element->guid.toString()));
      json_object_set_new(entry, "type", json_integer(element->type));
      json_object_set_new(entry, "layout", element->copyOfLayout());
      json_object_set_new(entry, "config", element->copyOfData());
      json_array_append_new(elements, entry);
   }
   return elements;
}

// Under m_mutex: the element at the index when it carries a script in an
// object document; null, with the operation's debug line, otherwise.
const DashboardElement *DashboardBase::getScriptElement(int32_t index, const wchar_t *operation, const wchar_t *typeComplaint) const
{
   const DashboardElement *element = m_elements.get(index);
   if (element == nullptr)
   {
      ovlog_debug_tag(L"dashboard", 1, L"Dashboard::%ls(%ls [%u]): invalid element index %d", operation, name, id, index);
      return nullptr;
   }
   // The object test also rejects an element without data, so callers can read keys from the
   // document directly.
   if (!element->isScriptBearing() || !json_is_object(element->data))
   {
      ovlog_debug_tag(L"dashboard", 1, L"Dashboard::%ls(%ls [%u]): %ls %d element type %d", operation, name, id, typeComplaint, index,
                      element->type);
      return nullptr;
   }
   return element;
}

// A wrong index or an element type without a script gives an empty text, not an error.
String DashboardBase::getElementScript(int32_t index) const
{
   LockGuard guard(m_mutex);
   const DashboardElement *element = getScriptElement(index, L"getElementScript", L"Incorrect");
   return (element != nullptr) ? json_object_get_text(element->data, "script") : String();
}

bool DashboardBase::isElementContextObject(int32_t index, uint32_t objectId) const
{
   LockGuard guard(m_mutex);
   const DashboardElement *element = getScriptElement(index, L"isElementContextObject", L"not supported");
   // An element without "objectId" counts as 0 and so matches only an objectId of 0.
   return (element != nullptr) && (static_cast<uint32_t>(json_object_get_integer_or(element->data, "objectId", 0)) == objectId);
}

// Used for template instances. The display priority is not taken from the source, which as a
// DashboardBase has none.
Dashboard::Dashboard(const wchar_t *dashboardName, uint32_t contextObjectId, DashboardBase *source)
    : DashboardBase(dashboardName, source), m_forcedContextObjectId(contextObjectId)
{
}

int32_t Dashboard::getDisplayPriority() const
{
   LockGuard guard(m_mutex);
   return m_displayPriority;
}

uint32_t Dashboard::getForcedContextObjectId() const
{
   LockGuard guard(m_mutex);
   return m_forcedContextObjectId;
}
