// What an agent says it supports: its metrics, lists, tables and actions,
// as the server reads them from the agent and passes them on to clients.
#pragma once

#include <ovarray.h>
#include <ovstring.h>
#include <ovstrlist.h>

struct json_t;
class OVCPMessage;

class AgentParameterDefinition
{
   wchar_t *m_name;
   wchar_t *m_description; // the name when the agent gives no description
   int32_t m_dataType;     // data collection type code

 public:
   // name at base, description at base+1, data type (int16) at base+2.
   AgentParameterDefinition(const OVCPMessage &msg, uint32_t base);
   AgentParameterDefinition(const wchar_t *name, const wchar_t *description, int32_t dataType);
   AgentParameterDefinition(const AgentParameterDefinition &src);
   AgentParameterDefinition &operator=(const AgentParameterDefinition &) = delete;
   ~AgentParameterDefinition();

   // Writes the layout read above; returns the number of field ids used.
   uint32_t fillMessage(OVCPMessage *msg, uint32_t base) const;
   json_t *toJson() const;

   const wchar_t *getName() const { return m_name; }
   const wchar_t *getDescription() const { return m_description; }
   int32_t getDataType() const { return m_dataType; }
};

struct AgentListDefinition
{
   String name;        // at most 256 characters
   String description; // at most 512 characters

   // name at base, description at base+1.
   AgentListDefinition(const OVCPMessage &msg, uint32_t base);
};

struct AgentTableColumnDefinition
{
   wchar_t name[64];
   int32_t dataType;
};

class AgentTableDefinition
{
   wchar_t *m_name;
   wchar_t *m_description;
   StringList m_instanceColumns;
   ObjectArray<AgentTableColumnDefinition> m_columns;

 public:
   // From the agent: name at base, instance columns joined with "|" at
   // base+1, description at base+2; no columns.
   AgentTableDefinition(const OVCPMessage &msg, uint32_t base);
   AgentTableDefinition(const AgentTableDefinition &src);
   AgentTableDefinition &operator=(const AgentTableDefinition &) = delete;
   ~AgentTableDefinition();

   // For clients: the number of ids used after base (int32) at base, name
   // at base+1, description at base+2, instance columns at base+3, then
   // each column's name and data type (int16). Returns that number.
   uint32_t fillMessage(OVCPMessage *msg, uint32_t base) const;
   // Columns are left out.
   json_t *toJson() const;

   const wchar_t *getName() const { return m_name; }
   const wchar_t *getDescription() const { return m_description; }
   const StringList &getInstanceColumns() const { return m_instanceColumns; }
   const ObjectArray<AgentTableColumnDefinition> &getColumns() const { return m_columns; }
   // The table takes the column.
   void addColumn(AgentTableColumnDefinition *column) { m_columns.add(column); }
};

struct AgentActionDefinition
{
   String name;        // at most 256 characters
   String description; // at most 512 characters
   String cmdLine;     // at most 1024 characters
   bool isExternal;

   // name at base, description at base+1, external flag at base+2,
   // command line at base+3.
   AgentActionDefinition(const OVCPMessage &msg, uint32_t base);
   AgentActionDefinition(const String &name, const String &description, const String &cmdLine, bool isExternal);
};
