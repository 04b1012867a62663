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
int ParseObjectUrlRequest(Context *context, UrlRequest *request)
{
   json_t *body = context->getRequestDocument();
   if (!json_is_object(body))
   {
      RefuseNonObjectBody(context);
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
   // Up to an escaped NUL, if any: the object keeps C strings.
   request->url = json_string_value(url);
   if (json_is_string(description))
      request->description = json_string_value(description);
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

// What a change of the URLs addresses and carries.
struct UrlChange
{
   std::shared_ptr<NetObj> object;
   uint32_t urlId = 0;
   UrlRequest url;
};

// 0 when the request holds what the handler needs: the object, open to
// modification, and, when asked for, the URL's identifier and a URL.
// Otherwise the status to answer.
int ReadUrlChange(Context *context, bool addressesUrl, bool carriesUrl, UrlChange *change)
{
   int status;
   change->object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, &status);
   if (change->object == nullptr)
      return status;
   if (addressesUrl)
   {
      change->urlId = context->getPlaceholderValueAsUInt32(L"url-id", 0);
      if (change->urlId == 0)
         return 400;
   }
   return carriesUrl ? ParseObjectUrlRequest(context, &change->url) : 0;
}

int AnswerUrl(Context *context, uint32_t urlId, const UrlRequest &url, int status)
{
   json_t *answer = json_object();
   json_object_set_new(answer, "id", json_integer(urlId));
   json_object_set_new(answer, "url", json_string(url.url.c_str()));
   json_object_set_new(answer, "description", json_string(url.description.c_str()));
   return AnswerWithDocument(context, answer, status);
}
} // namespace

int H_ObjectUrlList(Context *context)
{
   return AnswerForReadableObject(context, [](NetObj &object) { return object.getURLsAsJson(); });
}

int H_ObjectUrlCreate(Context *context)
{
   UrlChange change;
   int status = ReadUrlChange(context, false, true, &change);
   if (status != 0)
      return status;
   NetObj &object = *change.object;
   uint32_t urlId = object.addURL(change.url.url.c_str(), change.url.description.c_str());
   context->writeAuditLog(L"OBJECTS", true, object.getId(), L"URL [%u] \"%hs\" added to object %ls [%u]", urlId, change.url.url.c_str(),
                          object.getName(), object.getId());
   if (!StoreObjectChange(context, change.object))
      return 503;
   wchar_t location[64];
   swprintf(location, sizeof(location) / sizeof(wchar_t), L"/v1/objects/%u/urls/%u", object.getId(), urlId);
   context->setResponseHeader(L"Location", location);
   return AnswerUrl(context, urlId, change.url, 201);
}

int H_ObjectUrlUpdate(Context *context)
{
   UrlChange change;
   int status = ReadUrlChange(context, true, true, &change);
   if (status != 0)
      return status;
   NetObj &object = *change.object;
   if (!object.updateURL(change.urlId, change.url.url.c_str(), change.url.description.c_str()))
      return 404;
   context->writeAuditLog(L"OBJECTS", true, object.getId(), L"URL [%u] of object %ls [%u] changed to \"%hs\"", change.urlId,
                          object.getName(), object.getId(), change.url.url.c_str());
   if (!StoreObjectChange(context, change.object))
      return 503;
   return AnswerUrl(context, change.urlId, change.url, 200);
}

int H_ObjectUrlDelete(Context *context)
{
   UrlChange change;
   int status = ReadUrlChange(context, true, false, &change);
   if (status != 0)
      return status;
   NetObj &object = *change.object;
   if (!object.deleteURL(change.urlId))
      return 404;
   context->writeAuditLog(L"OBJECTS", true, object.getId(), L"URL [%u] removed from object %ls [%u]", change.urlId, object.getName(),
                          object.getId());
   return StoreObjectChange(context, change.object) ? 204 : 503;
}
