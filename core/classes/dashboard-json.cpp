// A dashboard as JSON, and a JSON request's change of it: every member is
// checked, and every element's references, before any is applied, so that
// a refused request changes nothing.
#include "ovcore-classes-dashboard.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovjson.h>
#include <ovrcc.h>

// Reads a JSON request into a separate element list and writes the same members back out. Checking
// goes in two steps: the helpers look at the shape of the values, then ReadDashboardJsonElements
// builds the new elements and tests their references for the user. Only then are fields assigned
// and the list handed to replaceElements. Each class level handles its own members and calls its
// base for the others.
static bool IsIntegerOrNull(json_t *value)
{
   return (value == nullptr) || json_is_integer(value) || json_is_null(value);
}

// Only "type" is required of an element; "guid", "data" and "layout" may be absent and are not
// examined here. An empty array passes and later empties the dashboard.
static bool IsElementList(json_t *elements)
{
   if (!json_is_array(elements))
      return false;
   size_t index;
   json_t *element;
   json_array_foreach(elements, index, element)
   {
      // A missing "type" is refused as well, since json_object_get then gives null, which
      // json_is_integer rejects.
      if (!json_is_object(element) || !json_is_integer(json_object_get(element, "type")))
         return false;
   }
   return true;
}

// A request's null stands for no document.
static json_t *RequestDocumentCopy(json_t *document)
{
   // An absent member comes in as nullptr, for which json_deep_copy returns nullptr too, so absent
   // and null both leave the element without that document.
   return json_is_null(document) ? nullptr : json_deep_copy(document);
}

static uint32_t ReadDashboardJsonElements(json_t *list, uint32_t userId, ObjectArray<DashboardElement> *elements)
{
   size_t index;
   json_t *member;
   json_array_foreach(list, index, member)
   {
      uuid guid = uuid::parseA(json_string_value(json_object_get(member, "guid")));
      auto *element = new DashboardElement(
          guid.isNull() ? uuid::generate() : guid, static_cast<int32_t>(json_integer_value(json_object_get(member, "type"))),
          RequestDocumentCopy(json_object_get(member, "data")), RequestDocumentCopy(json_object_get(member, "layout")));
      // The list owns the element from here on, so a refusal below frees it together with those
      // read before it.
      elements->add(element);
      uint32_t rcc = CheckDelegateReferences(element->data, userId);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   return RCC_SUCCESS;
}

uint32_t DashboardBase::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *columns = json_object_get(data, "numColumns");
   json_t *scrollable = json_object_get(data, "scrollable");
   json_t *list = json_object_get(data, "elements");
   if (!IsIntegerOrNull(columns) || ((scrollable != nullptr) && !json_is_boolean(scrollable)) ||
       ((list != nullptr) && !IsElementList(list)))
      return RCC_INVALID_ARGUMENT;
   ObjectArray<DashboardElement> elements(0, 16, Ownership::True);
   if (list != nullptr)
   {
      uint32_t rcc = ReadDashboardJsonElements(list, (session != nullptr) ? session->getUserId() : 0, &elements);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }

   // A JSON null passes the check above and stores 0, because json_integer_value returns 0 for
   // anything but an integer.
   if (columns != nullptr)
      m_numColumns = static_cast<int32_t>(json_integer_value(columns));
   if (scrollable != nullptr)
      updateFlags(json_is_true(scrollable) ? DF_SCROLLABLE : 0, DF_SCROLLABLE);
   // An absent "elements" keeps the current ones, while [] removes them all.
   if (list != nullptr)
      replaceElements(&elements);
   return AbstractContainer::modifyFromJSONInternal(data, session);
}

json_t *DashboardBase::toJson(uint32_t flags)
{
   json_t *json = AbstractContainer::toJson(flags);
   AutoBindTarget::toJson(json);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "numColumns", json_integer(m_numColumns));
   json_object_set_new(json, "scrollable", json_boolean((NetObj::m_flags & DF_SCROLLABLE) != 0));
   json_t *elements = json_array();
   for (const DashboardElement *element : m_elements)
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "guid", json_string_w(element->guid.toString()));
      json_object_set_new(entry, "type", json_integer(element->type));
      // Copies, because the result is used after the mutex is released. An element without a
      // document shows null here.
      json_object_set_new(entry, "data", element->copyOfData());
      json_object_set_new(entry, "layout", element->copyOfLayout());
      json_array_append_new(elements, entry);
   }
   json_object_set_new(json, "elements", elements);
   return json;
}

// The dashboard's own members go last: the base may still refuse.
uint32_t Dashboard::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   // Checked before the base is called, since the base already applies its members: a text as
   // "displayPriority" must be refused while nothing has changed.
   json_t *priority = json_object_get(data, "displayPriority");
   json_t *context = json_object_get(data, "forcedContextObjectId");
   if (!IsIntegerOrNull(priority) || !IsIntegerOrNull(context))
      return RCC_INVALID_ARGUMENT;
   uint32_t rcc = DashboardBase::modifyFromJSONInternal(data, session);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (priority != nullptr)
      m_displayPriority = static_cast<int32_t>(json_integer_value(priority));
   if (context != nullptr)
      m_forcedContextObjectId = static_cast<uint32_t>(json_integer_value(context));
   return RCC_SUCCESS;
}

json_t *Dashboard::toJson(uint32_t flags)
{
   json_t *json = DashboardBase::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "displayPriority", json_integer(m_displayPriority));
   json_object_set_new(json, "forcedContextObjectId", json_integer(m_forcedContextObjectId));
   return json;
}
