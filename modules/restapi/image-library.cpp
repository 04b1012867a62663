// The image library for web clients: the list by category, an image's
// description and bytes for anyone, and uploads, replacements and
// deletions for those who manage the library. The handlers work on table
// images themselves, every value bound; built-in (protected) images stay
// as they are. SVG images are sanitised in memory, each request on its own
// copy of the bytes, so two replacements of one image at once each store
// their own image whole.
#include "image-library.h"
#include "pooled-connection.h"
#include "result-answers.h"

#include <ovcore-config-tools-svg.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-sessions.h>

#include <ovjson.h>
#include <ovuuid.h>

#include <string>

namespace
{
// Names and categories as the table's columns hold them.
constexpr size_t MAX_NAME_LENGTH = 63;
constexpr size_t MAX_MIME_TYPE_LENGTH = 255;
// The mimetype column holds no more.
constexpr int STORED_MIME_TYPE_LENGTH = 32;
constexpr size_t READ_TEXT_SIZE = 256;
// What the response's content type holds, terminator included.
constexpr size_t CONTENT_TYPE_SIZE = 64;
// Why a change of a built-in image is refused.
const char MODIFY_REFUSAL[] = "Image is protected and cannot be modified";
const char DELETE_REFUSAL[] = "Image is protected and cannot be deleted";

struct LibraryImage
{
   uuid guid;
   String name;
   String category;
   String mimeType;
   bool isProtected = false;
};

json_t *LibraryImageToJson(const LibraryImage &image)
{
   json_t *json = json_object();
   json_object_set_new(json, "guid", json_string_w(image.guid.toString()));
   json_object_set_new(json, "name", json_string_w(image.name));
   json_object_set_new(json, "category", json_string_w(image.category));
   json_object_set_new(json, "mimeType", json_string_w(image.mimeType));
   json_object_set_new(json, "isProtected", json_boolean(image.isProtected));
   return json;
}

String ReadText(db_result_t *result, int row, int column)
{
   wchar_t text[READ_TEXT_SIZE];
   return String(DBGetField(result, row, column, text, READ_TEXT_SIZE));
}

// The text of a query parameter or request header cut to maxLength, or the
// fallback when it is missing or empty.
String RequestText(const char *value, size_t maxLength, const String &fallback)
{
   if ((value == nullptr) || (*value == 0))
      return fallback;
   return String(value).left(maxLength);
}

// The ":guid" of the request; the null GUID when it is missing or no GUID.
uuid GetImageGuid(Context *context)
{
   const wchar_t *text = context->getPlaceholderValue(L"guid");
   return (text != nullptr) ? uuid::parse(text) : uuid::NULL_UUID;
}

bool MayManageLibrary(Context *context)
{
   return context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_IMAGE_LIB);
}

// The stored description of the image: 0, or the status to answer without
// body (404 no such image, 500 database failure).
int ReadLibraryImage(db_handle_t *hdb, const uuid &guid, LibraryImage *image)
{
   DBStatementOwner statement(DBPrepare(hdb, L"SELECT name,category,mimetype,protected FROM images WHERE guid=?"));
   if (statement == nullptr)
      return 500;
   DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, guid);
   db_result_t *result = DBSelectPrepared(statement.get());
   if (result == nullptr)
      return 500;
   int status = 404;
   if (DBGetNumRows(result) > 0)
   {
      image->guid = guid;
      image->name = ReadText(result, 0, 0);
      image->category = ReadText(result, 0, 1);
      image->mimeType = ReadText(result, 0, 2);
      image->isProtected = (DBGetFieldInt32(result, 0, 3) != 0);
      status = 0;
   }
   DBFreeResult(result);
   return status;
}

void NotifyImageLibraryChange(const uuid &guid, bool removed)
{
   EnumerateClientSessions([&guid, removed](ClientSession *session) { session->onLibraryImageChange(guid, removed); });
}

// The image a change addresses, for a user who manages the library and an
// image that is not built in: 0, or the status to answer (403 with the
// reason for a built-in image).
int ReadChangeableImage(Context *context, db_handle_t *hdb, const char *protectedReason, LibraryImage *image)
{
   if (!MayManageLibrary(context))
      return 403;
   uuid guid = GetImageGuid(context);
   if (guid.isNull())
      return 400;
   int status = ReadLibraryImage(hdb, guid, image);
   if ((status == 0) && image->isProtected)
   {
      context->setErrorResponse(protectedReason);
      status = 403;
   }
   return status;
}

// Tells the clients and the audit log of a change that has been stored.
void ReportChange(Context *context, const LibraryImage &image, const wchar_t *change, bool removed)
{
   NotifyImageLibraryChange(image.guid, removed);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Library image \"%ls\" [%ls] %ls via REST API", image.name.cstr(),
                          image.guid.toString().cstr(), change);
}

// The bytes to store: an SVG image, by its type or by its content, in its
// sanitised form, so that no script reaches a browser under another label;
// false when it cannot be sanitised.
bool MakeStorable(const String &mimeType, std::string *data)
{
   if (!IsSvgMediaType(mimeType) && !LooksLikeSvg(data->data(), data->size()))
      return true;
   std::string sanitised;
   if (!SanitizeSVGData(*data, &sanitised))
      return false;
   *data = std::move(sanitised);
   return true;
}

// The request body made storable; false with the error body set.
bool ReadImageData(Context *context, const String &mimeType, std::string *data)
{
   data->assign(reinterpret_cast<const char *>(context->getRequestData()), context->getRequestDataSize());
   if (MakeStorable(mimeType, data))
      return true;
   context->setErrorResponse("Failed to sanitize image");
   return false;
}

// Runs a prepared change; 0 on success, else the status with the error body
// set where there is one.
int ExecuteChange(Context *context, db_statement_t *statement)
{
   if (statement == nullptr)
      return 500;
   if (DBExecute(statement))
      return 0;
   context->setErrorResponse("Database failure");
   return 500;
}

// Runs a prepared change of the image the request names, read before; a
// change that found no row met an image deleted or made built-in since, so
// the image is read again for the answer. 0 when the row was changed.
int ExecuteChangeOfReadImage(Context *context, db_handle_t *hdb, db_statement_t *statement, const char *protectedReason)
{
   int64_t rows = 0;
   if ((statement == nullptr) || !DBExecuteCounted(statement, &rows))
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   if (rows > 0)
      return 0;
   LibraryImage image;
   int status = ReadChangeableImage(context, hdb, protectedReason, &image);
   if (status != 0)
      return status;
   context->setErrorResponse("Database failure");
   return 500;
}

void BindDescription(db_statement_t *statement, const LibraryImage &image)
{
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, image.name.cstr(), DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, image.category.cstr(), DB_BIND_STATIC);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, image.mimeType.cstr(), DB_BIND_STATIC, STORED_MIME_TYPE_LENGTH);
}

int StoreNewImage(Context *context, const LibraryImage &image, const std::string &data)
{
   PooledConnection hdb;
   DBStatementOwner statement(
       DBPrepare(hdb, L"INSERT INTO images (name,category,mimetype,image_data,guid,protected) VALUES (?,?,?,?,?,0)"));
   if (statement != nullptr)
   {
      BindDescription(statement.get(), image);
      DBBind(statement.get(), 4, DB_SQLTYPE_TEXT, data.data(), data.size(), DB_BIND_STATIC);
      DBBind(statement.get(), 5, DB_SQLTYPE_VARCHAR, image.guid);
   }
   return ExecuteChange(context, statement.get());
}

// The update keeps built-in images whole even when their flag changed since
// it was read. Null data keep the stored bytes.
int StoreChangedImage(Context *context, db_handle_t *hdb, const LibraryImage &image, const std::string *data)
{
   DBStatementOwner statement(DBPrepare(hdb, (data != nullptr)
                                                 ? L"UPDATE images SET name=?,category=?,mimetype=?,image_data=? WHERE guid=? AND protected=0"
                                                 : L"UPDATE images SET name=?,category=?,mimetype=? WHERE guid=? AND protected=0"));
   if (statement != nullptr)
   {
      BindDescription(statement.get(), image);
      int position = 4;
      if (data != nullptr)
         DBBind(statement.get(), position++, DB_SQLTYPE_TEXT, data->data(), data->size(), DB_BIND_STATIC);
      DBBind(statement.get(), position, DB_SQLTYPE_VARCHAR, image.guid);
   }
   return ExecuteChangeOfReadImage(context, hdb, statement.get(), MODIFY_REFUSAL);
}
} // namespace

int H_ImageLibraryList(Context *context)
{
   String category = RequestText(context->getQueryParameter("category"), READ_TEXT_SIZE - 1, String());
   PooledConnection hdb;
   DBStatementOwner statement(DBPrepare(hdb, category.isEmpty()
                                                 ? L"SELECT guid,name,category,mimetype,protected FROM images ORDER BY name"
                                                 : L"SELECT guid,name,category,mimetype,protected FROM images WHERE category=? ORDER BY name"));
   if (statement == nullptr)
      return 500;
   if (!category.isEmpty())
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, category.cstr(), DB_BIND_STATIC);
   json_t *images = json_array();
   bool read = DBReadRows(DBSelectPrepared(statement.get()),
                          [images](db_result_t *result, int row)
                          {
                             LibraryImage image;
                             image.guid = DBGetFieldGUID(result, row, 0);
                             image.name = ReadText(result, row, 1);
                             image.category = ReadText(result, row, 2);
                             image.mimeType = ReadText(result, row, 3);
                             image.isProtected = (DBGetFieldInt32(result, row, 4) != 0);
                             json_array_append_new(images, LibraryImageToJson(image));
                          });
   if (!read)
   {
      json_decref(images);
      return 500;
   }
   return AnswerWithDocument(context, images, 200);
}

int H_ImageLibraryDetails(Context *context)
{
   uuid guid = GetImageGuid(context);
   if (guid.isNull())
      return 400;
   LibraryImage image;
   PooledConnection hdb;
   int status = ReadLibraryImage(hdb, guid, &image);
   if (status != 0)
      return status;
   return AnswerWithDocument(context, LibraryImageToJson(image), 200);
}

int H_ImageLibraryData(Context *context)
{
   uuid guid = GetImageGuid(context);
   if (guid.isNull())
      return 400;
   PooledConnection hdb;
   DBStatementOwner statement(DBPrepare(hdb, L"SELECT mimetype,image_data FROM images WHERE guid=?"));
   if (statement == nullptr)
      return 500;
   DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, guid);
   db_result_t *result = DBSelectPrepared(statement.get());
   if (result == nullptr)
      return 500;
   int status = 404;
   ssize_t size = (DBGetNumRows(result) > 0) ? DBGetFieldBinary(result, 0, 1, nullptr, 0) : -1;
   if (size > 0)
   {
      std::string data(static_cast<size_t>(size), '\0');
      DBGetFieldBinary(result, 0, 1, data.data(), data.size());
      char contentType[CONTENT_TYPE_SIZE];
      DBGetFieldUTF8(result, 0, 0, contentType, CONTENT_TYPE_SIZE);
      context->setResponseData(data.data(), data.size(), contentType);
      status = 200;
   }
   DBFreeResult(result);
   return status;
}

int H_ImageLibraryUpload(Context *context)
{
   if (!MayManageLibrary(context))
      return 403;
   const char *name = context->getQueryParameter("name");
   if ((name == nullptr) || (*name == 0))
   {
      context->setErrorResponse("Missing 'name' query parameter");
      return 400;
   }
   if (context->getRequestDataSize() == 0)
   {
      context->setErrorResponse("Request body must contain image data");
      return 400;
   }

   LibraryImage image;
   image.guid = uuid::generate();
   image.name = RequestText(name, MAX_NAME_LENGTH, String());
   image.category = RequestText(context->getQueryParameter("category"), MAX_NAME_LENGTH, String(L"Default"));
   image.mimeType = RequestText(context->getRequestHeader("Content-Type"), MAX_MIME_TYPE_LENGTH, String(L"image/unknown"));
   std::string data;
   if (!ReadImageData(context, image.mimeType, &data))
      return 500;
   int status = StoreNewImage(context, image, data);
   if (status != 0)
      return status;

   ReportChange(context, image, L"created", false);
   return AnswerWithDocument(context, LibraryImageToJson(image), 201);
}

int H_ImageLibraryUpdate(Context *context)
{
   PooledConnection hdb;
   LibraryImage image;
   int status = ReadChangeableImage(context, hdb, MODIFY_REFUSAL, &image);
   if (status != 0)
      return status;

   image.name = RequestText(context->getQueryParameter("name"), MAX_NAME_LENGTH, image.name);
   image.category = RequestText(context->getQueryParameter("category"), MAX_NAME_LENGTH, image.category);
   std::string data;
   bool withData = (context->getRequestDataSize() > 0);
   if (withData)
   {
      image.mimeType = RequestText(context->getRequestHeader("Content-Type"), MAX_MIME_TYPE_LENGTH, image.mimeType);
      if (!ReadImageData(context, image.mimeType, &data))
         return 500;
   }
   status = StoreChangedImage(context, hdb, image, withData ? &data : nullptr);
   if (status != 0)
      return status;

   ReportChange(context, image, L"modified", false);
   return AnswerWithDocument(context, LibraryImageToJson(image), 200);
}

int H_ImageLibraryDelete(Context *context)
{
   PooledConnection hdb;
   LibraryImage image;
   int status = ReadChangeableImage(context, hdb, DELETE_REFUSAL, &image);
   if (status != 0)
      return status;
   DBStatementOwner statement(DBPrepare(hdb, L"DELETE FROM images WHERE guid=? AND protected=0"));
   if (statement != nullptr)
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, image.guid);
   status = ExecuteChangeOfReadImage(context, hdb, statement.get(), DELETE_REFUSAL);
   if (status != 0)
      return status;

   ReportChange(context, image, L"deleted", true);
   return 204;
}
