// The rebuild of network map links with link numbers and the colour their
// XML data holds. SQLite has one connection to the file, so the old links
// are read buffered through it; elsewhere a second connection streams them
// while the new rows go in through the step's transaction. The old table is
// dropped only after every link was copied.
#include "../dbmgr.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovconfig.h>
#include <ovdbmgr.h>
#include <cstring>
#include <memory>

namespace
{
const wchar_t *const OLD_LINKS_QUERY =
    L"SELECT map_id,element1,element2,link_type,link_name,connector_name1,connector_name2,flags,element_data FROM network_map_links";

// Column numbers of OLD_LINKS_QUERY.
enum LinkColumn
{
   MAP_ID,
   ELEMENT1,
   ELEMENT2,
   LINK_TYPE,
   LINK_NAME,
   CONNECTOR_NAME1,
   CONNECTOR_NAME2,
   FLAGS,
   ELEMENT_DATA
};

// The cells of the current row, from either kind of result. Texts are heap
// copies (null for NULL) that the caller hands on or frees.
struct BufferedRow
{
   db_result_t *result;
   int row;
   uint32_t number(int column) const { return DBGetFieldUInt32(result, row, column); }
   wchar_t *text(int column) const { return DBGetField(result, row, column, nullptr, 0); }
   char *utf8(int column) const { return DBGetFieldUTF8(result, row, column, nullptr, 0); }
};

struct StreamedRow
{
   db_unbuffered_result_t *result;
   uint32_t number(int column) const { return DBGetFieldUInt32(result, column); }
   wchar_t *text(int column) const { return DBGetField(result, column, nullptr, 0); }
   char *utf8(int column) const { return DBGetFieldUTF8(result, column, nullptr, 0); }
};

struct LinkColours
{
   int32_t colour = 0;
   int32_t source = 0;
};

// NULL, text that is not an XML document under "config", and missing elements all give 0.
LinkColours ColoursOf(const char *elementData)
{
   LinkColours colours;
   Config config;
   if ((elementData != nullptr) && config.loadXmlConfigFromMemory(elementData, strlen(elementData), nullptr, "config", false))
   {
      colours.colour = config.getValueAsInt(L"/color", 0);
      colours.source = config.getValueAsInt(L"/colorSource", 0);
   }
   return colours;
}

template <typename Row> bool InsertLink(db_statement_t *insert, const Row &row, uint32_t linkId)
{
   std::unique_ptr<char, decltype(&MemFree)> elementData(row.utf8(ELEMENT_DATA), MemFree);
   LinkColours colours = ColoursOf(elementData.get());
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, row.number(MAP_ID));
   DBBind(insert, 2, DB_SQLTYPE_INTEGER, linkId);
   DBBind(insert, 3, DB_SQLTYPE_INTEGER, row.number(ELEMENT1));
   DBBind(insert, 4, DB_SQLTYPE_INTEGER, row.number(ELEMENT2));
   DBBind(insert, 5, DB_SQLTYPE_INTEGER, row.number(LINK_TYPE));
   DBBind(insert, 6, DB_SQLTYPE_VARCHAR, row.text(LINK_NAME), DB_BIND_DYNAMIC);
   DBBind(insert, 7, DB_SQLTYPE_VARCHAR, row.text(CONNECTOR_NAME1), DB_BIND_DYNAMIC);
   DBBind(insert, 8, DB_SQLTYPE_VARCHAR, row.text(CONNECTOR_NAME2), DB_BIND_DYNAMIC);
   DBBind(insert, 9, DB_SQLTYPE_INTEGER, row.number(FLAGS));
   DBBind(insert, 10, DB_SQLTYPE_INTEGER, colours.source);
   DBBind(insert, 11, DB_SQLTYPE_INTEGER, colours.colour);
   DBBind(insert, 12, DB_SQLTYPE_TEXT, row.text(ELEMENT_DATA), DB_BIND_DYNAMIC);
   return SQLExecute(insert);
}

// Links are numbered from 1 across all maps, in the order they are read.
bool CopyBuffered(db_statement_t *insert)
{
   db_result_t *result = SQLSelect(OLD_LINKS_QUERY);
   if (result == nullptr)
      return false;
   bool copied = true;
   int count = DBGetNumRows(result);
   for (int row = 0; copied && (row < count); row++)
      copied = InsertLink(insert, BufferedRow{result, row}, static_cast<uint32_t>(row + 1));
   DBFreeResult(result);
   return copied;
}

bool CopyStreamed(db_statement_t *insert)
{
   db_handle_t *source = ConnectToDatabase();
   if (source == nullptr)
      return false;
   db_unbuffered_result_t *result = DBSelectUnbuffered(source, OLD_LINKS_QUERY);
   bool copied = (result != nullptr);
   if (result != nullptr)
   {
      uint32_t linkId = 0;
      while (copied && DBFetch(result))
         copied = InsertLink(insert, StreamedRow{result}, ++linkId);
      DBFreeResult(result);
   }
   DBDisconnect(source);
   return copied;
}

bool CopyLinks()
{
   db_statement_t *insert = DBPrepare(g_dbHandle,
                                      L"INSERT INTO new_network_map_links (map_id,link_id,element1,element2,link_type,link_name,"
                                      L"connector_name1,connector_name2,flags,color_source,color,element_data) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                                      true);
   if (insert == nullptr)
      return false;
   bool copied = (g_dbSyntax == DB_SYNTAX_SQLITE) ? CopyBuffered(insert) : CopyStreamed(insert);
   DBFreeStatement(insert);
   return copied;
}
} // namespace

bool RebuildNetworkMapLinks()
{
   if (!CreateStepTable(L"CREATE TABLE new_network_map_links (map_id integer not null, link_id integer not null, element1 integer not null, "
                        L"element2 integer not null, link_type integer not null, link_name varchar(255) null, connector_name1 "
                        L"varchar(255) null, connector_name2 varchar(255) null, element_data $SQL:TEXT null, flags integer not null, "
                        L"color_source integer not null, color integer not null, color_provider varchar(255) null, "
                        L"PRIMARY KEY(map_id,link_id))"))
      return false;
   // A link that did not come over would be lost with the old table, so an
   // incomplete copy fails the step even under -X and the old links stay.
   bool copied = false;
   RunUnderSavepoint([&copied] { return copied = CopyLinks(); });
   return copied && RunStepQuery(L"DROP TABLE network_map_links") &&
          RunUnderSavepoint([] { return DBRenameTable(g_dbHandle, L"new_network_map_links", L"network_map_links"); }) &&
          RunStepQuery(L"CREATE INDEX idx_network_map_links_map_id ON network_map_links(map_id)");
}
