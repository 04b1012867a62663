// The agent's catalogue entries (metrics, lists, tables, actions): read from the agent's
// messages, put into client messages and JSON.
#include "ovsrv-agent-catalogue.h"
#include "ovsrv-dci-types.h"

#include <ovcp.h>
#include <ovjson.h>

#include <cwchar>

// A heap copy of the description, or of the name when the description is
// null or empty; null when both are.
static wchar_t *DescriptionOrName(const wchar_t *description, const wchar_t *name)
{
   if ((description != nullptr) && (*description != 0))
      return MemCopyStringW(description);
   return ((name != nullptr) && (*name != 0)) ? MemCopyStringW(name) : nullptr;
}

AgentParameterDefinition::AgentParameterDefinition(const OVCPMessage &msg, uint32_t base)
   : m_name(msg.getFieldAsString(base)), m_dataType(msg.getFieldAsInt16(base + 2))
{
   wchar_t *description = msg.getFieldAsString(base + 1);
   m_description = DescriptionOrName(description, m_name);
   MemFree(description);
}

AgentParameterDefinition::AgentParameterDefinition(const wchar_t *name, const wchar_t *description, int32_t dataType)
   : m_name(MemCopyStringW(name)), m_description(DescriptionOrName(description, name)), m_dataType(dataType)
{
}

AgentParameterDefinition::AgentParameterDefinition(const AgentParameterDefinition &src)
   : m_name(MemCopyStringW(src.m_name)), m_description(MemCopyStringW(src.m_description)), m_dataType(src.m_dataType)
{
}

AgentParameterDefinition::~AgentParameterDefinition()
{
   MemFree(m_name);
   MemFree(m_description);
}

uint32_t AgentParameterDefinition::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   if (m_name != nullptr)
      msg->setField(base, m_name);
   if (m_description != nullptr)
      msg->setField(base + 1, m_description);
   msg->setField(base + 2, static_cast<int16_t>(m_dataType));
   return 3;
}

json_t *AgentParameterDefinition::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "name", json_string_w(m_name));
   json_object_set_new(root, "description", json_string_w(m_description));
   json_object_set_new(root, "dataType", json_string_w(CodeToText(m_dataType, g_dciDataTypeNames, L"int32")));
   return root;
}

// The field's text cut to maxLength characters; empty when absent.
static String FieldText(const OVCPMessage &msg, uint32_t fieldId, size_t maxLength)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   String result(text);
   MemFree(text);
   return result.left(maxLength);
}

AgentListDefinition::AgentListDefinition(const OVCPMessage &msg, uint32_t base)
   : name(FieldText(msg, base, 256)), description(FieldText(msg, base + 1, 512))
{
}

AgentActionDefinition::AgentActionDefinition(const OVCPMessage &msg, uint32_t base)
   : name(FieldText(msg, base, 256)), description(FieldText(msg, base + 1, 512)), cmdLine(FieldText(msg, base + 3, 1024)),
     isExternal(msg.getFieldAsBoolean(base + 2))
{
}

AgentActionDefinition::AgentActionDefinition(const String &name, const String &description, const String &cmdLine, bool isExternal)
   : name(name.left(256)), description(description.left(512)), cmdLine(cmdLine.left(1024)), isExternal(isExternal)
{
}

AgentTableDefinition::AgentTableDefinition(const OVCPMessage &msg, uint32_t base)
   : m_name(msg.getFieldAsString(base)), m_description(msg.getFieldAsString(base + 2)), m_columns(16, 16, Ownership::True)
{
   wchar_t *instanceColumns = msg.getFieldAsString(base + 1);
   m_instanceColumns.splitAndAdd(instanceColumns, L"|");
   MemFree(instanceColumns);
}

AgentTableDefinition::AgentTableDefinition(const AgentTableDefinition &src)
   : m_name(MemCopyStringW(src.m_name)), m_description(MemCopyStringW(src.m_description)), m_instanceColumns(src.m_instanceColumns),
     m_columns(src.m_columns.size(), 16, Ownership::True)
{
   for (const AgentTableColumnDefinition *column : src.m_columns)
      m_columns.add(new AgentTableColumnDefinition(*column));
}

AgentTableDefinition::~AgentTableDefinition()
{
   MemFree(m_name);
   MemFree(m_description);
}

uint32_t AgentTableDefinition::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   if (m_name != nullptr)
      msg->setField(base + 1, m_name);
   if (m_description != nullptr)
      msg->setField(base + 2, m_description);
   String instanceColumns = String::join(m_instanceColumns, L"|");
   if (!instanceColumns.isEmpty())
      msg->setField(base + 3, instanceColumns.cstr());
   uint32_t fieldId = base + 4;
   for (const AgentTableColumnDefinition *column : m_columns)
   {
      msg->setField(fieldId++, column->name);
      msg->setField(fieldId++, static_cast<int16_t>(column->dataType));
   }
   uint32_t used = fieldId - base;
   msg->setField(base, static_cast<int32_t>(used));
   return used;
}

json_t *AgentTableDefinition::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "name", json_string_w(m_name));
   json_object_set_new(root, "description", json_string_w(m_description));
   json_object_set_new(root, "instanceColumns", m_instanceColumns.toJson());
   return root;
}
