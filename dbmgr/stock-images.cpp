// The stock images that "init" puts into a new database, built in as Base64 PNGs under their
// fixed GUIDs, and the lookup of one by GUID.
#include "dbmgr.h"
#include "stock-image-data.h"
#include <ovbase64.h>
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <openssl/evp.h>
#include <cstring>
#include <cwchar>

namespace
{
struct StockImage
{
   const wchar_t *guid;
   const wchar_t *name;
   const char *data; // Base64 text of a 48x48 RGBA PNG
};

const StockImage s_stockImages[] = {
    {L"092e4b35-4e7c-42df-b9b7-d5805bfac64e", L"Service", STOCK_IMAGE_SERVICE},
    {L"1ddb76a3-a05f-4a42-acda-22021768feaf", L"ATM", STOCK_IMAGE_ATM},
    {L"7cd999e9-fbe0-45c3-a695-f84523b3a50c", L"Unknown", STOCK_IMAGE_UNKNOWN},
    {L"904e7291-ee3f-41b7-8132-2bd29288ecc8", L"Node", STOCK_IMAGE_NODE},
    {L"b314cf44-b2aa-478e-b23a-73bc5bb9a624", L"HSM", STOCK_IMAGE_HSM},
    {L"ba6ab507-f62d-4b8f-824c-ca9d46f22375", L"Server", STOCK_IMAGE_SERVER},
    {L"bacde727-b183-4e6c-8dca-ab024c88b999", L"Router", STOCK_IMAGE_ROUTER},
    {L"f5214d16-1ab1-4577-bb21-063cfd45d7af", L"Printer", STOCK_IMAGE_PRINTER},
    {L"f9105c54-8dcf-483a-b387-b4587dfd3cba", L"Switch", STOCK_IMAGE_SWITCH},
};

bool InsertStockImage(db_statement_t *statement, const StockImage &image)
{
   std::vector<uint8_t> bytes;
   if (!Base64Decode(image.data, &bytes))
   {
      WriteToTerminalEx(L"Cannot decode embedded image data for stock image \"%ls\"\n", image.name);
      return false;
   }
   void *data = MemAlloc(bytes.size());
   memcpy(data, bytes.data(), bytes.size());
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, image.guid, DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, image.name, DB_BIND_STATIC);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, L"Network Objects", DB_BIND_STATIC);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>("image/png"), DB_BIND_STATIC);
   DBBind(statement, 5, DB_SQLTYPE_TEXT, data, bytes.size(), DB_BIND_DYNAMIC);
   return SQLExecute(statement);
}
} // namespace

bool InsertStockImages()
{
   db_statement_t *statement =
       DBPrepare(g_dbHandle, L"INSERT INTO images (guid,name,category,mimetype,protected,image_data) VALUES (?,?,?,?,1,?)");
   if (statement == nullptr)
      return false;
   bool success = true;
   for (const StockImage &image : s_stockImages)
   {
      if (!InsertStockImage(statement, image))
      {
         success = false;
         break;
      }
   }
   DBFreeStatement(statement);
   return success;
}

const char *FindStockImage(const wchar_t *guid)
{
   for (const StockImage &image : s_stockImages)
   {
      if (!wcscasecmp(image.guid, guid))
         return image.data;
   }
   return nullptr;
}

String GuidToString(const uuid &guid)
{
   return guid.toString();
}
