// The user's saved prompts, kept by the web API itself in ai_saved_prompts.
// Every statement names the session user, so another user's prompt is not
// found, changed or deleted: it is answered as if it did not exist.
#include "ai-chat.h"
#include "pooled-connection.h"
#include "request-texts.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>
#include <ovjson.h>

#include <functional>

namespace
{
// The widths of the table's text columns; longer texts are cut to them so
// that both dialects store the same.
constexpr size_t NAME_WIDTH = 127;
constexpr size_t DESCRIPTION_WIDTH = 255;

struct SavedPrompt
{
   uint32_t id = 0;
   String name;
   String description;
   // False for a request that gave none, answered as null.
   bool hasDescription = false;
   String promptText;
};

json_t *SavedPromptToJson(const SavedPrompt &prompt)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(prompt.id));
   json_object_set_new(json, "name", json_string_w(prompt.name));
   json_object_set_new(json, "description", (prompt.hasDescription) ? json_string_w(prompt.description) : json_null());
   json_object_set_new(json, "promptText", json_string_w(prompt.promptText));
   return json;
}

SavedPrompt SavedPromptFromRow(db_result_t *result, int row)
{
   SavedPrompt prompt;
   prompt.id = DBGetFieldUInt32(result, row, 0);
   prompt.name = DBGetFieldAsString(result, row, 1);
   prompt.description = DBGetFieldAsString(result, row, 2);
   prompt.hasDescription = !prompt.description.isEmpty();
   prompt.promptText = DBGetFieldAsString(result, row, 3);
   return prompt;
}

// The prompt of a creation or change; false with the 400 answer left in the
// context when a field the prompt needs is missing.
bool ReadSavedPrompt(Context *context, json_t *request, SavedPrompt *prompt)
{
   prompt->name = GetJsonText(request, "name", String(), NAME_WIDTH);
   if (prompt->name.isEmpty())
   {
      context->setErrorResponse("Missing or empty \"name\" field");
      return false;
   }
   prompt->promptText = GetJsonText(request, "promptText");
   if (prompt->promptText.isEmpty())
   {
      context->setErrorResponse("Missing or empty \"promptText\" field");
      return false;
   }
   prompt->hasDescription = json_is_string(json_object_get(request, "description"));
   prompt->description = GetJsonText(request, "description", String(), DESCRIPTION_WIDTH);
   return true;
}

// Binds the prompt's name, description and text from the position first on.
void BindPromptTexts(db_statement_t *statement, int first, const SavedPrompt &prompt)
{
   DBBind(statement, first, DB_SQLTYPE_VARCHAR, prompt.name.cstr(), DB_BIND_STATIC);
   DBBind(statement, first + 1, DB_SQLTYPE_VARCHAR, prompt.description.cstr(), DB_BIND_STATIC);
   DBBind(statement, first + 2, DB_SQLTYPE_TEXT, prompt.promptText.cstr(), DB_BIND_STATIC);
}

// Runs the insert or update of the prompt and answers with the prompt as
// stored, or 404 when the update found no prompt of the user; a statement
// that cannot be prepared is answered without body.
int StorePrompt(Context *context, const wchar_t *query, const SavedPrompt &prompt, int successStatus,
                const std::function<void(db_statement_t *)> &bind)
{
   PooledConnection hdb;
   DBStatementOwner statement(DBPrepare(hdb, query));
   if (statement == nullptr)
      return 500;
   bind(statement.get());
   int64_t rows;
   if (!DBExecuteCounted(statement.get(), &rows))
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   return (rows > 0) ? AnswerWithDocument(context, SavedPromptToJson(prompt), successStatus) : 404;
}

// The ":prompt-id" of a user who holds the right; 0 with the status to
// answer without body.
uint32_t PromptIdForRequest(Context *context, int *status)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
   {
      *status = 403;
      return 0;
   }
   *status = 400;
   return context->getPlaceholderValueAsUInt32(L"prompt-id", 0);
}

// The statement on one prompt of the session user, its first parameter
// the prompt, its second the user; null when it cannot be prepared.
DBStatementOwner PrepareOnUserPrompt(db_handle_t *hdb, const wchar_t *query, uint32_t promptId, uint32_t userId)
{
   DBStatementOwner statement(DBPrepare(hdb, query));
   if (statement != nullptr)
   {
      DBBind(statement.get(), 1, DB_SQLTYPE_INTEGER, promptId);
      DBBind(statement.get(), 2, DB_SQLTYPE_INTEGER, userId);
   }
   return statement;
}
} // namespace

int H_SavedPromptList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
      return 403;
   PooledConnection hdb;
   DBStatementOwner statement(
       DBPrepare(hdb, L"SELECT id,name,description,prompt_text FROM ai_saved_prompts WHERE user_id=? ORDER BY name"));
   if (statement == nullptr)
      return 500;
   DBBind(statement.get(), 1, DB_SQLTYPE_INTEGER, context->getUserId());
   json_t *prompts = json_array();
   if (!DBReadRows(DBSelectPrepared(statement.get()), [prompts](db_result_t *result, int row)
                   { json_array_append_new(prompts, SavedPromptToJson(SavedPromptFromRow(result, row))); }))
   {
      json_decref(prompts);
      return 500;
   }
   return AnswerWithDocument(context, prompts, 200);
}

int H_SavedPromptDetails(Context *context)
{
   int status;
   uint32_t promptId = PromptIdForRequest(context, &status);
   if (promptId == 0)
      return status;
   PooledConnection hdb;
   DBStatementOwner statement = PrepareOnUserPrompt(
       hdb, L"SELECT id,name,description,prompt_text FROM ai_saved_prompts WHERE id=? AND user_id=?", promptId, context->getUserId());
   if (statement == nullptr)
      return 500;
   json_t *prompt = nullptr;
   if (!DBReadRows(DBSelectPrepared(statement.get()),
                   [&prompt](db_result_t *result, int row) { prompt = SavedPromptToJson(SavedPromptFromRow(result, row)); }))
      return 500;
   return (prompt != nullptr) ? AnswerWithDocument(context, prompt, 200) : 404;
}

int H_SavedPromptCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
      return 403;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   SavedPrompt prompt;
   if (!ReadSavedPrompt(context, request, &prompt))
      return 400;
   prompt.id = CreateUniqueId(IDG_AI_SAVED_PROMPT);
   if (prompt.id == 0)
   {
      context->setErrorResponse("Unable to allocate unique ID");
      return 500;
   }
   uint32_t userId = context->getUserId();
   return StorePrompt(context, L"INSERT INTO ai_saved_prompts (id,user_id,name,description,prompt_text) VALUES (?,?,?,?,?)", prompt, 201,
                      [&prompt, userId](db_statement_t *statement)
                      {
                         DBBind(statement, 1, DB_SQLTYPE_INTEGER, prompt.id);
                         DBBind(statement, 2, DB_SQLTYPE_INTEGER, userId);
                         BindPromptTexts(statement, 3, prompt);
                      });
}

int H_SavedPromptUpdate(Context *context)
{
   int status;
   SavedPrompt prompt;
   prompt.id = PromptIdForRequest(context, &status);
   if (prompt.id == 0)
      return status;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   if (!ReadSavedPrompt(context, request, &prompt))
      return 400;
   uint32_t userId = context->getUserId();
   return StorePrompt(context, L"UPDATE ai_saved_prompts SET name=?,description=?,prompt_text=? WHERE id=? AND user_id=?", prompt, 200,
                      [&prompt, userId](db_statement_t *statement)
                      {
                         BindPromptTexts(statement, 1, prompt);
                         DBBind(statement, 4, DB_SQLTYPE_INTEGER, prompt.id);
                         DBBind(statement, 5, DB_SQLTYPE_INTEGER, userId);
                      });
}

int H_SavedPromptDelete(Context *context)
{
   int status;
   uint32_t promptId = PromptIdForRequest(context, &status);
   if (promptId == 0)
      return status;
   PooledConnection hdb;
   DBStatementOwner statement =
       PrepareOnUserPrompt(hdb, L"DELETE FROM ai_saved_prompts WHERE id=? AND user_id=?", promptId, context->getUserId());
   if (statement == nullptr)
      return 500;
   int64_t rows;
   if (!DBExecuteCounted(statement.get(), &rows))
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   return (rows > 0) ? 204 : 404;
}
