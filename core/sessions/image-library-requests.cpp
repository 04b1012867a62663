// The client's requests on the image library (table images): the list, one
// image with its bytes, a new or changed entry whose bytes the client then
// uploads, and a deletion. Protected entries are neither changed nor
// deleted. Names and categories are bound, never pasted into SQL, and
// uploads are staged in the data folder's "images" under names made of the
// entry's GUID and characters the system picks, so no client text reaches a
// path and no two transfers share a file.
#include "staging-file.h"

#include "ovcore-comm-data-folders.h"
#include "ovcore-comm-server-download.h"
#include "ovcore-config-tools-svg.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovunicode.h>
#include <ovuuid.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#define MAX_IMAGE_NAME 64
#define MAX_IMAGE_MIMETYPE 256
// The table's column holds no more.
#define STORED_MIMETYPE_LENGTH 32

namespace
{
std::string Utf8Path(const String &path)
{
   char *utf8 = UTF8StringFromWideString(path.cstr());
   std::string result(utf8);
   free(utf8);
   return result;
}

// A new staging file for one upload or download of an entry, its own
// whichever session or request id stores or reads the same entry at once;
// empty when it cannot be created.
String ImageStagingFile(const uuid &guid)
{
   std::string prefix = Utf8Path(guid.toString()) + ".";
   return CreateStagingFile(GetPrivateDataFolder(L"images"), prefix.c_str(), "");
}

// The "protected" value of the entry: 0 or 1, -1 when there is no entry,
// -2 on a database failure.
int ImageProtection(db_handle_t *hdb, const wchar_t *guid)
{
   db_statement_t *statement = DBPrepare(hdb, L"SELECT protected FROM images WHERE guid=?");
   if (statement == nullptr)
      return -2;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   int protection = -2;
   if (result != nullptr)
   {
      protection = (DBGetNumRows(result) == 0) ? -1 : ((DBGetFieldInt32(result, 0, 0) != 0) ? 1 : 0);
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
   return protection;
}

// An entry as a client names it; the row holds it only together with its
// image, so a refused or unfinished upload changes nothing.
struct ImageEntryText
{
   uuid guid;
   std::wstring name;
   std::wstring category;
   std::wstring mimeType;
};

uint32_t ProtectionResult(int protection)
{
   return (protection == 1) ? RCC_IMAGE_PROTECTED : (protection == -2) ? RCC_DB_FAILURE : RCC_SUCCESS;
}

uint32_t CheckImageEntryWritable(const wchar_t *guid)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t rcc = ProtectionResult(ImageProtection(hdb, guid));
   DBConnectionPoolReleaseConnection(hdb);
   return rcc;
}

// The entry may have been made, changed or protected since the request was
// checked, so that is looked at again.
uint32_t StoreImageEntry(const ImageEntryText &entry, const std::string &data)
{
   wchar_t guid[64];
   entry.guid.toString(guid);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   int protection = ImageProtection(hdb, guid);
   uint32_t rcc = ProtectionResult(protection);
   if (rcc == RCC_SUCCESS)
   {
      db_statement_t *statement = DBPrepare(
          hdb, (protection == -1) ? L"INSERT INTO images (name,category,mimetype,image_data,guid,protected) VALUES (?,?,?,?,?,0)"
                                  : L"UPDATE images SET name=?,category=?,mimetype=?,image_data=? WHERE guid=? AND protected=0");
      rcc = RCC_DB_FAILURE;
      if (statement != nullptr)
      {
         DBBind(statement, 1, DB_SQLTYPE_VARCHAR, entry.name.c_str(), DB_BIND_STATIC);
         DBBind(statement, 2, DB_SQLTYPE_VARCHAR, entry.category.c_str(), DB_BIND_STATIC);
         DBBind(statement, 3, DB_SQLTYPE_VARCHAR, entry.mimeType.c_str(), DB_BIND_STATIC, STORED_MIMETYPE_LENGTH);
         DBBind(statement, 4, DB_SQLTYPE_TEXT, data.data(), data.size(), DB_BIND_STATIC);
         DBBind(statement, 5, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
         if (DBExecute(statement))
            rcc = RCC_SUCCESS;
         DBFreeStatement(statement);
      }
   }
   DBConnectionPoolReleaseConnection(hdb);
   return rcc;
}

void NotifyImageLibraryChange(const uuid &guid, bool removed)
{
   EnumerateClientSessions([&guid, removed](ClientSession *session) { session->onLibraryImageChange(guid, removed); });
}

// The bytes to store: an SVG image, by its type or by its content, in its
// sanitised form; false when it cannot be sanitised.
bool StorableImageData(bool svgType, std::string *data)
{
   if (!svgType && !LooksLikeSvg(data->data(), data->size()))
      return true;
   std::string sanitised;
   if (!SanitizeSVGData(*data, &sanitised))
      return false;
   *data = std::move(sanitised);
   return true;
}

// An image library upload succeeds only once its entry is stored: the
// sender's reply waits for that verdict. The staging file goes whatever
// the outcome.
class LibraryImageUpload : public ServerDownloadFileInfo
{
 public:
   LibraryImageUpload(const String &stagingFile, ImageEntryText entry)
       : ServerDownloadFileInfo(stagingFile.cstr(), nullptr), m_entry(std::move(entry))
   {
   }

   bool close(bool success, bool removeOnFailure, bool reserved) override
   {
      bool stored = ServerDownloadFileInfo::close(success, removeOnFailure, reserved) && store();
      unlink(Utf8Path(getFileName()).c_str());
      if (stored)
         NotifyImageLibraryChange(m_entry.guid, false);
      return stored;
   }

 private:
   bool store()
   {
      std::ifstream input(Utf8Path(getFileName()), std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
      const wchar_t *failure = nullptr;
      if (!input.is_open() || input.bad())
         failure = L"cannot read the uploaded file";
      else if (!StorableImageData(IsSvgMediaType(m_entry.mimeType.c_str()), &data))
         failure = L"the SVG image cannot be sanitised";
      else if (StoreImageEntry(m_entry, data) != RCC_SUCCESS)
         failure = L"the entry is protected or the database failed";
      if (failure != nullptr)
         ovlog_write_tag(OVLOG_WARNING, CLIENT_SESSION_DEBUG_TAG, L"Image library entry %ls not stored: %ls", m_entry.guid.toString().cstr(),
                         failure);
      return failure == nullptr;
   }

   ImageEntryText m_entry;
};
} // namespace

// A client learns of the library only once logged in; a null GUID names no entry.
void ClientSession::onLibraryImageChange(const uuid &guid, bool removed)
{
   if (!isAuthenticated() || guid.isNull())
      return;
   OVCPMessage msg(CMD_IMAGE_LIBRARY_UPDATE, 0);
   msg.setField(VID_GUID, guid);
   msg.setField(VID_FLAGS, static_cast<uint32_t>(removed ? 1 : 0));
   postMessage(msg);
}

void ClientSession::listLibraryImages(const OVCPMessage &request)
{
   wchar_t category[MAX_IMAGE_NAME] = L"";
   request.getFieldAsString(VID_CATEGORY, category, MAX_IMAGE_NAME);
   debugPrintf(5, L"listLibraryImages: category=%ls", (category[0] != 0) ? category : L"*ANY*");

   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, (category[0] != 0) ? L"SELECT guid,name,category,mimetype,protected FROM images WHERE category=?"
                                                                 : L"SELECT guid,name,category,mimetype,protected FROM images");
   db_result_t *result = nullptr;
   if (statement != nullptr)
   {
      if (category[0] != 0)
         DBBind(statement, 1, DB_SQLTYPE_VARCHAR, category, DB_BIND_STATIC);
      result = DBSelectPrepared(statement);
   }
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      response.setField(VID_NUM_RECORDS, static_cast<uint32_t>(count));
      uint32_t fieldId = VID_LIST_BASE_2;
      for (int row = 0; row < count; row++, fieldId += 5)
      {
         response.setField(fieldId, DBGetFieldGUID(result, row, 0));
         wchar_t text[MAX_IMAGE_MIMETYPE];
         response.setField(fieldId + 1, DBGetField(result, row, 1, text, MAX_IMAGE_NAME));
         response.setField(fieldId + 2, DBGetField(result, row, 2, text, MAX_IMAGE_NAME));
         response.setField(fieldId + 3, DBGetField(result, row, 3, text, MAX_IMAGE_MIMETYPE));
         response.setField(fieldId + 4, static_cast<int16_t>(DBGetFieldInt32(result, row, 4)));
      }
      DBFreeResult(result);
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   else
   {
      response.setField(VID_RCC, RCC_DB_FAILURE);
   }
   if (statement != nullptr)
      DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
   sendMessage(response);
}

void ClientSession::sendLibraryImage(const OVCPMessage &request)
{
   uuid guid = request.getFieldAsGUID(VID_GUID);
   wchar_t guidText[64];
   guid.toString(guidText);
   debugPrintf(5, L"sendLibraryImage: guid=%ls", guidText);

   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::string data;
   uint32_t rcc = RCC_DB_FAILURE;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT name,category,mimetype,protected,image_data FROM images WHERE guid=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, guidText, DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
         {
            wchar_t text[MAX_IMAGE_MIMETYPE];
            response.setField(VID_GUID, guid);
            response.setField(VID_NAME, DBGetField(result, 0, 0, text, MAX_IMAGE_NAME));
            response.setField(VID_CATEGORY, DBGetField(result, 0, 1, text, MAX_IMAGE_NAME));
            response.setField(VID_IMAGE_MIMETYPE, DBGetField(result, 0, 2, text, MAX_IMAGE_MIMETYPE));
            response.setField(VID_IMAGE_PROTECTED, static_cast<int16_t>(DBGetFieldInt32(result, 0, 3)));
            ssize_t size = DBGetFieldBinary(result, 0, 4, nullptr, 0);
            if (size > 0)
            {
               data.resize(static_cast<size_t>(size));
               DBGetFieldBinary(result, 0, 4, data.data(), data.size());
            }
            rcc = data.empty() ? RCC_IO_ERROR : RCC_SUCCESS;
         }
         else
         {
            rcc = RCC_INVALID_OBJECT_ID;
         }
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);

   response.setField(VID_RCC, rcc);
   sendMessage(response);
   if ((rcc != RCC_SUCCESS) || isClosing())
      return;
   // The transfer reads a file, so the bytes are staged for it; without
   // one, the transfer fails as it would on a file it cannot read.
   String path = ImageStagingFile(guid);
   std::string utf8Path = Utf8Path(path);
   if (!path.isEmpty())
      std::ofstream(utf8Path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
   sendFile(path.cstr(), request.getId(), 0, true);
   if (!path.isEmpty())
      unlink(utf8Path.c_str());
}

void ClientSession::updateLibraryImage(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_IMAGE_LIB))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uuid guid = request.getFieldAsGUID(VID_GUID);
   if (guid.isNull())
      guid = uuid::generate();
   wchar_t guidText[64];
   guid.toString(guidText);
   wchar_t name[MAX_IMAGE_NAME], category[MAX_IMAGE_NAME], mimeType[MAX_IMAGE_MIMETYPE];
   request.getFieldAsString(VID_NAME, name, MAX_IMAGE_NAME);
   request.getFieldAsString(VID_CATEGORY, category, MAX_IMAGE_NAME);
   request.getFieldAsString(VID_IMAGE_MIMETYPE, mimeType, MAX_IMAGE_MIMETYPE);
   if (name[0] == 0)
      swprintf(name, MAX_IMAGE_NAME, L"%ls", guidText);
   if (category[0] == 0)
      swprintf(category, MAX_IMAGE_NAME, L"Default");
   if (mimeType[0] == 0)
      swprintf(mimeType, MAX_IMAGE_MIMETYPE, L"image/unknown");
   debugPrintf(5, L"updateLibraryImage: guid=%ls, name=%ls, category=%ls", guidText, name, category);

   uint32_t rcc = CheckImageEntryWritable(guidText);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }

   String stagingFile = ImageStagingFile(guid);
   if (stagingFile.isEmpty())
   {
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   debugPrintf(5, L"updateLibraryImage: guid=%ls, stagingFile=%ls", guidText, stagingFile.cstr());
   if (!openServerFileTransfer(request.getId(), new LibraryImageUpload(stagingFile, {guid, name, category, mimeType})))
      return;
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_GUID, guid);
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}

void ClientSession::deleteLibraryImage(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_IMAGE_LIB))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uuid guid = request.getFieldAsGUID(VID_GUID);
   wchar_t guidText[64];
   guid.toString(guidText);
   debugPrintf(5, L"deleteLibraryImage: guid=%ls", guidText);

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   int protection = ImageProtection(hdb, guidText);
   uint32_t rcc = (protection == -2) ? RCC_DB_FAILURE : (protection == -1) ? RCC_INVALID_OBJECT_ID : (protection == 1) ? RCC_IMAGE_PROTECTED : RCC_SUCCESS;
   if (rcc == RCC_SUCCESS)
   {
      db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM images WHERE protected=0 AND guid=?");
      rcc = RCC_DB_FAILURE;
      if (statement != nullptr)
      {
         DBBind(statement, 1, DB_SQLTYPE_VARCHAR, guidText, DB_BIND_STATIC);
         if (DBExecute(statement))
            rcc = RCC_SUCCESS;
         DBFreeStatement(statement);
      }
   }
   DBConnectionPoolReleaseConnection(hdb);
   sendResult(request.getId(), rcc);
   if (rcc == RCC_SUCCESS)
      NotifyImageLibraryChange(guid, true);
}
