// One run of a table tool on a node: the stored tool, the node, the user
// and the input fields (real and, for titles, masked), and the readers of
// each table tool type.
#pragma once

#include <ovstrmap.h>
#include <ovstring.h>

#include <cstdint>
#include <memory>

class Node;
class Table;

// Column names of a result table are cut to this length.
constexpr size_t TABLE_TOOL_MAX_COLUMN_NAME = 255;

struct TableToolRun
{
   uint32_t toolId = 0;
   int32_t type = 0;
   uint32_t flags = 0;
   String toolData;
   std::shared_ptr<Node> node;
   String userName;
   StringMap inputFields;
   StringMap shownInputFields; // the password fields masked

   // The text expanded for the node with the real or the shown values.
   String expand(const wchar_t *text, bool shown) const;
};

// Each reads the table of its type; the table is the caller's on success.
uint32_t ReadSnmpTable(const TableToolRun &run, Table **table);
uint32_t ReadAgentList(const TableToolRun &run, Table **table);
uint32_t ReadAgentTable(const TableToolRun &run, Table **table);

// Whether every input value the template puts in passes the test; values
// the template does not name are not looked at.
bool InputValuesInTemplatePass(const wchar_t *textTemplate, const StringMap &inputFields, bool (*passes)(const wchar_t *value));
