// The forms a hardware component leaves the server in: client message,
// JSON and its hardware_inventory row.
#include "ovcore-config-tools-hardware.h"

#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>

// Copies the state of one hardware component into a client message, a JSON object or a prepared
// database statement. The message takes ten consecutive field ids from baseId and the statement
// ten consecutive positions from 2, both in the order category, index, type, vendor, model,
// location, capacity, part number, serial number, description. Capacity is therefore baseId + 6
// and position 8, and a new property has to be added in step with whatever reads these forms.
void HardwareComponent::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, static_cast<int16_t>(m_category));
   msg->setField(baseId + 1, m_index);
   msg->setField(baseId + 2, m_type.cstr());
   msg->setField(baseId + 3, m_vendor.cstr());
   msg->setField(baseId + 4, m_model.cstr());
   msg->setField(baseId + 5, m_location.cstr());
   msg->setField(baseId + 6, m_capacity);
   msg->setField(baseId + 7, m_partNumber.cstr());
   msg->setField(baseId + 8, m_serialNumber.cstr());
   msg->setField(baseId + 9, m_description.cstr());
}

// json_object_set_new takes over the reference to the value it is given, so root is the only one
// left; the caller owns it and must release it.
json_t *HardwareComponent::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "category", json_integer(m_category));
   json_object_set_new(root, "index", json_integer(m_index));
   json_object_set_new(root, "type", json_string_w(m_type.cstr()));
   json_object_set_new(root, "vendor", json_string_w(m_vendor.cstr()));
   json_object_set_new(root, "model", json_string_w(m_model.cstr()));
   json_object_set_new(root, "location", json_string_w(m_location.cstr()));
   json_object_set_new(root, "capacity", json_integer(static_cast<json_int_t>(m_capacity)));
   json_object_set_new(root, "partNumber", json_string_w(m_partNumber.cstr()));
   json_object_set_new(root, "serialNumber", json_string_w(m_serialNumber.cstr()));
   json_object_set_new(root, "description", json_string_w(m_description.cstr()));
   return root;
}

// An absent text stays NULL in its column.
static void BindText(db_statement_t *statement, int position, const SharedString &text, int width)
{
   DBBind(statement, position, DB_SQLTYPE_VARCHAR, text.cstrOrNull(), DB_BIND_TRANSIENT, width);
}

// Position 1 is not bound here and has to be filled by the caller before this runs, because the
// statement is executed at the end.
bool HardwareComponent::saveToDatabase(db_statement_t *statement) const
{
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_category);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_index);
   BindText(statement, 4, m_type, 47);
   BindText(statement, 5, m_vendor, 127);
   BindText(statement, 6, m_model, 127);
   BindText(statement, 7, m_location, 63);
   DBBind(statement, 8, DB_SQLTYPE_BIGINT, m_capacity);
   BindText(statement, 9, m_partNumber, 63);
   BindText(statement, 10, m_serialNumber, 63);
   BindText(statement, 11, m_description, 255);
   return DBExecute(statement);
}
