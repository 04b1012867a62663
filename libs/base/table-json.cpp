// JSON form of a table: title, source, columns and rows with their cells.
#include "ovjson.h"
#include "ovtable.h"

// Builds a JSON object with the table's properties, its column definitions and its rows as plain
// arrays of cell texts in column order. In extended format a parallel array, rowAttributes,
// carries the object ids, base rows and cell statuses. The caller owns the returned object and
// must release its reference.
json_t *Table::toJson() const
{
   json_t *root = json_object();
   // The _new calls take over the reference to the value passed in, here and below, so nothing
   // needs to be released separately.
   json_object_set_new(root, "title", json_string_w(m_title));
   json_object_set_new(root, "source", json_integer(m_source));
   json_object_set_new(root, "extendedFormat", json_boolean(m_extendedFormat));

   json_t *columns = json_array();
   for (const TableColumnDefinition &c : m_columns)
   {
      json_t *column = json_object();
      json_object_set_new(column, "name", json_string_w(c.getName()));
      json_object_set_new(column, "displayName", json_string_w(c.getDisplayName()));
      json_object_set_new(column, "dataType", json_integer(c.getDataType()));
      json_object_set_new(column, "isInstance", json_boolean(c.isInstanceColumn()));
      json_array_append_new(columns, column);
   }
   json_object_set_new(root, "columns", columns);

   json_t *rows = json_array();
   // A null array also serves as the sign that the format is not extended, and is tested as such
   // below.
   json_t *attributes = m_extendedFormat ? json_array() : nullptr;
   for (const Row &r : m_rows)
   {
      json_t *values = json_array();
      for (const Cell &c : r.cells)
         json_array_append_new(values, json_string_w(c.value()));
      json_array_append_new(rows, values);

      // One entry is added per row, so entry i belongs to rows[i]; within it, cellStatus and
      // cellObjectId follow the order of the cells.
      if (attributes != nullptr)
      {
         json_t *statuses = json_array();
         json_t *objectIds = json_array();
         for (const Cell &c : r.cells)
         {
            json_array_append_new(statuses, json_integer(c.status()));
            json_array_append_new(objectIds, json_integer(c.objectId()));
         }
         json_t *rowAttributes = json_object();
         json_object_set_new(rowAttributes, "objectId", json_integer(r.objectId));
         json_object_set_new(rowAttributes, "baseRow", json_integer(r.baseRow));
         json_object_set_new(rowAttributes, "cellStatus", statuses);
         json_object_set_new(rowAttributes, "cellObjectId", objectIds);
         json_array_append_new(attributes, rowAttributes);
      }
   }
   json_object_set_new(root, "rows", rows);
   if (attributes != nullptr)
      json_object_set_new(root, "rowAttributes", attributes);
   return root;
}
