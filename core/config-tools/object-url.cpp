// A URL attached to an object, read from a client message or a stored row and written back into
// a message or JSON.
#include "ovcore-objects-url.h"

#include <ovcp.h>
#include <ovdb.h>
#include <ovtypes.h>

#include <jansson.h>

// A heap text handed over by a reader, taken into a string and freed.
static std::string TakeText(char *text)
{
   std::string value = (text != nullptr) ? text : "";
   MemFree(text);
   return value;
}

ObjectUrl::ObjectUrl(const OVCPMessage &msg, uint32_t baseId)
    : m_id(msg.getFieldAsUInt32(baseId)), m_url(TakeText(msg.getFieldAsUtf8String(baseId + 1))),
      m_description(TakeText(msg.getFieldAsUtf8String(baseId + 2)))
{
}

ObjectUrl::ObjectUrl(db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_url(TakeText(DBGetFieldUTF8(result, row, 1, nullptr, 0))),
      m_description(TakeText(DBGetFieldUTF8(result, row, 2, nullptr, 0)))
{
}

void ObjectUrl::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_id);
   msg->setFieldFromUtf8String(baseId + 1, m_url.c_str());
   msg->setFieldFromUtf8String(baseId + 2, m_description.c_str());
}

json_t *ObjectUrl::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_object_set_new(root, "url", json_string(m_url.c_str()));
   json_object_set_new(root, "description", json_string(m_description.c_str()));
   return root;
}
