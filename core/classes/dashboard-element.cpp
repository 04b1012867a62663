// A dashboard element: its type, data and layout documents, copies of them, and whether its
// type runs a script.
#include "ovcore-classes-dashboard.h"

#include <jansson.h>

DashboardElement::DashboardElement(const uuid &elementGuid, int32_t elementType, json_t *elementData, json_t *elementLayout)
    : guid(elementGuid), type(elementType), data(elementData), layout(elementLayout)
{
}

DashboardElement::~DashboardElement()
{
   json_decref(data);
   json_decref(layout);
}

DashboardElement *DashboardElement::copy() const
{
   return new DashboardElement(uuid::generate(), type, json_deep_copy(data), json_deep_copy(layout));
}

bool DashboardElement::isScriptBearing() const
{
   return (type == 6) || (type == 30) || (type == 31) || (type == 33);
}

// JSON null for a document the element does not have.
static json_t *ShownDocumentCopy(json_t *document)
{
   return (document != nullptr) ? json_deep_copy(document) : json_null();
}

json_t *DashboardElement::copyOfData() const
{
   return ShownDocumentCopy(data);
}

json_t *DashboardElement::copyOfLayout() const
{
   return ShownDocumentCopy(layout);
}
