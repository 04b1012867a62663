// Object queries: a script run once for every object a user may read picks
// the objects it returns a true value for, each with an optional row of
// named values, sorted and cut by the caller's and the script's wishes.
//
// Thread-safety: every call builds its own VM and runs on the caller's
// thread, calling the callbacks there; calls may run at the same time.
#pragma once

#include <ovarray.h>
#include <ovcore-script-env-server.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <functional>
#include <memory>

class NetObj;

struct ObjectQueryResult
{
   std::shared_ptr<NetObj> object;
   StringMap *values; // null when the run collected no columns

   ObjectQueryResult(const std::shared_ptr<NetObj> &object, StringMap *values) : object(object), values(values) {}
   ObjectQueryResult(const ObjectQueryResult &) = delete;
   ObjectQueryResult &operator=(const ObjectQueryResult &) = delete;
   ~ObjectQueryResult() { delete values; }
};

// The script environment of a query whose print and trace output goes to
// the caller; trace output also goes where the server's goes.
class OVSL_OutputCallbackEnv : public OVSL_ServerEnv
{
   std::function<void(const wchar_t *)> m_callback;

 public:
   explicit OVSL_OutputCallbackEnv(std::function<void(const wchar_t *)> callback) : m_callback(std::move(callback)) {}

   void print(const wchar_t *text) override;
   void trace(int level, const wchar_t *text) override;
};

// The selected objects (the caller's), or null with the compiler's or the
// VM's error text in errorMessage. rootObjectId 0 visits every object the
// user may read, any other only those below that object. The script reads
// no more than the user may, and sees a context object only when the user
// may read it. limit 0: no limit. The script's metadata goes to metadata
// when given.
ObjectArray<ObjectQueryResult> *QueryObjects(const wchar_t *query, uint32_t rootObjectId, uint32_t userId, wchar_t *errorMessage,
                                             size_t errorMessageSize, const std::function<void(int)> &progressCallback,
                                             bool readAllComputedFields, const StringList *fields, const StringList *orderBy,
                                             const StringMap *inputFields, uint32_t contextObjectId, uint32_t limit, StringMap *metadata,
                                             const std::function<void(const wchar_t *)> &outputCallback);
