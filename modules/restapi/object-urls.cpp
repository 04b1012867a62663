// The URLs an object keeps for its operators, each with a description:
// listed, added, changed and removed by their identifiers on the object.
#include "object-attributes.h"
#include "object-reads.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-objects-access-rights.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
// In bytes of UTF-8, for the URL and for its description alike.
constexpr size_t MAX_URL_TEXT_LENGTH = 2000;

struct UrlRequest
{
   std::string url;
   std::string description;
};

// 0 with the URL and description when the body holds acceptable ones, else
// 400 with the reason left in the context.
int ParseUrlRequestRequest(Context *context, UrlRequest *request)
{
   json_t *body = context->getRequestDocument();
   if (!json_is_object(body))
   {
      context->setErrorResponse("Request body must be a JSON object");
      return 400;
   }
   json_t *url = json_object_get(body, "url");
   if (!json_is_string(url))
   {
      context->setErrorResponse("Field \"url\" is required and must be a string");
      return 400;
   }
   json_t *description = json_object_get(body, "description");
   if ((description != nullptr) && !json_is_null(description) && !json_is_string(description))
   {
      context->setErrorResponse("Field \"description\" must be a string");
      return 400;
   }
   request->url.assign(json_string_value(url), json_string_length(url));
   if (json_is_string(description))
      request->description.assign(json_string_value(description), json_string_length(description));
   const char *refusal = nullptr;
   if (request->url.empty())
      refusal = "Field \"url\" cannot be empty";
   else if (request->url.size() > MAX_URL_TEXT_LENGTH)
      refusal = "Field \"url\" is too long";
   else if (request->description.size() > MAX_URL_TEXT_LENGTH)
      refusal = "Field \"description\" is too long";
   if (refusal == nullptr)
      return 0;
   context->setErrorResponse(refusal);
   return 400;
}

std::shared_ptr<NetObj> OpenUrlChange(Context *context, int *status)
{
   return GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, status);
}

// The object and the identifier of the URL the request addresses, or null
// with the status to answer.
std::shared_ptr<NetObj> OpenExistingUrlChange(Context *context, uint32_t *urlId, int *status)
{
   std::shared_ptr<NetObj> object = OpenUrlChange(context, status);
   if (object == nullptr)
      return nullptr;
   *urlId = context->getPlaceholderValueAsUInt32(L"url-id", 0);
   if (*urlId != 0)
      return object;
   *status = 400;
   return nullptr;
}

int AnswerUrl(Context *context, uint32_t urlId, const UrlRequest &url, int status)
{
   json_t *answer = json_object();
   json_object_set_new(answer, "id", json_integer(urlId));
   json_object_set_new(answer, "url", json_stringn(url.url.data(), url.url.size()));
   json_object_set_new(answer, "description", json_stringn(url.description.data(), url.description.size()));
   return AnswerWithDocument(context, answer, status);
}
} // namespace

int H_ObjectUrlList(Context *context)
{
   return AnswerForReadableObject(context, [](NetObj &object) { return object.getURLsAsJson(); });
}

int H_ObjectUrlCreate(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = OpenUrlChange(context, &status);
   if (object == nullptr)
      return status;
   UrlRequest url;
   status = ParseUrlRequestRequest(context, &url);
   if (status != 0)
      return status;

   uint32_t urlId = object->addURL(url.url.c_str(), url.description.c_str());
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"URL [%u] \"%hs\" added to object %ls [%u]", urlId, url.url.c_str(),
                          object->getName(), object->getId());
   wchar_t location[64];
   swprintf(location, sizeof(location) / sizeof(wchar_t), L"/v1/objects/%u/urls/%u", object->getId(), urlId);
   context->setResponseHeader(L"Location", location);
   return AnswerUrl(context, urlId, url, 201);
}

int H_ObjectUrlUpdate(Context *context)
{
   int status;
   uint32_t urlId;
   std::shared_ptr<NetObj> object = OpenExistingUrlChange(context, &urlId, &status);
   if (object == nullptr)
      return status;
   UrlRequest url;
   status = ParseUrlRequestRequest(context, &url);
   if (status != 0)
      return status;

   if (!object->updateURL(urlId, url.url.c_str(), url.description.c_str()))
      return 404;
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"URL [%u] of object %ls [%u] changed to \"%hs\"", urlId, object->getName(),
                          object->getId(), url.url.c_str());
   return AnswerUrl(context, urlId, url, 200);
}

int H_ObjectUrlDelete(Context *context)
{
   int status;
   uint32_t urlId;
   std::shared_ptr<NetObj> object = OpenExistingUrlChange(context, &urlId, &status);
   if (object == nullptr)
      return status;
   if (!object->deleteURL(urlId))
      return 404;
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"URL [%u] removed from object %ls [%u]", urlId, object->getName(),
                          object->getId());
   return 204;
}
