// The request document of handlers that change things: its absence and its
// shape are refused the same way by every one of them.
#include "restapi.h"

#include <ovlog.h>

#define DEBUG_TAG L"restapi"

json_t *RequireRequestDocument(Context *context, const char *handlerName)
{
   json_t *document = context->getRequestDocument();
   if (document == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 6, L"%hs: empty request", handlerName);
   return document;
}

json_t *RequireRequestObject(Context *context, const char *handlerName)
{
   json_t *document = RequireRequestDocument(context, handlerName);
   if ((document == nullptr) || json_is_object(document))
      return document;
   context->setErrorResponse("Request body must be a JSON object");
   return nullptr;
}

void RefuseNonObjectBody(Context *context)
{
   bool unparsable = (context->getRequestDataSize() > 0) && (context->getRequestDocument() == nullptr);
   if (!unparsable)
      context->setErrorResponse("Request body must be a JSON object");
}

json_t *RequireObjectDocument(Context *context, const char *handlerName)
{
   json_t *document = RequireRequestObject(context, handlerName);
   if (document == nullptr)
      RefuseNonObjectBody(context);
   return document;
}
