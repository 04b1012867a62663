// Object listing, details, search and query.
#include "restapi.h"

int H_Objects(Context *context)
{
   return H_NotImplemented(context);
}

int H_ObjectDetails(Context *context)
{
   return H_NotImplemented(context);
}

int H_ObjectChildren(Context *context)
{
   return H_NotImplemented(context);
}

int H_ObjectSubTree(Context *context)
{
   return H_NotImplemented(context);
}

int H_ObjectStatusExplanation(Context *context)
{
   return H_NotImplemented(context);
}

int H_ObjectSearch(Context *context)
{
   return H_NotImplemented(context);
}

int H_ObjectQuery(Context *context)
{
   return H_NotImplemented(context);
}

int H_ObjectDetailsBulk(Context *context)
{
   return H_NotImplemented(context);
}
