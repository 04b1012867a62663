// The AI assistant's function registry: named server operations a language
// model may call, with their parameters and handlers; the administrator's
// list of disabled functions and skills, kept in table ai_disabled_items;
// the JSON and message forms of the catalogue; the MCP tool list and call;
// library scripts marked as AI tools, offered as "ovsl-" functions; and the
// object lookup that handlers use on references a model supplies.
//
// Functions never fail towards the model: they return text, JSON text for
// data, and text beginning with "Error: " on failure.
//
// Thread-safety: any thread. Registration at start-up takes no lock (nothing
// reads the registry yet); run-time changes hold the registry lock, which is
// recursive and comes before the disabled-items lock. No lock is held while a
// handler runs.
#pragma once

#include <ovjson.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class NetObj;
class OVCPMessage;
class OVSL_LibraryScript;

struct AssistantFunctionParameter
{
   std::string name;
   std::string description;
   std::string type;
   std::string itemType;

   AssistantFunctionParameter(const char *n, const char *d, const char *t = "string", const char *i = "string")
       : name(n), description(d), type(t), itemType(i)
   {
   }
};

typedef std::function<std::string(json_t *arguments, uint32_t userId)> AssistantFunctionHandler;

struct AssistantFunction
{
   std::string name;
   std::string description;
   std::vector<AssistantFunctionParameter> parameters;
   AssistantFunctionHandler handler;
   bool chatBound = false;
   // It only reads, or only asks a person: chats the server starts on its
   // own (user 0) offer nothing else.
   bool safeForBackground = false;
};

void RegisterAIAssistantFunction(const char *name, const char *description, const std::vector<AssistantFunctionParameter> &parameters,
                                 AssistantFunctionHandler handler, bool safeForBackground = false);
// Removes a global function; true when there was one.
bool UnregisterAIAssistantFunction(const char *name);
void LockAIFunctionRegistry();
void UnlockAIFunctionRegistry();
// Shared references to every global function that is not disabled.
std::vector<std::shared_ptr<AssistantFunction>> GetEnabledAIFunctions();
std::shared_ptr<AssistantFunction> FindAIFunction(const char *name);

// Functions of layers above the assistant, registered by InitAIAssistant
// after its own built-in ones (once); a registrar added later than that runs
// at once.
void AddAIFunctionRegistrar(void (*registrar)());
void RunAIFunctionRegistrars();
// How many global functions are registered.
size_t GetAIFunctionCount();

// Runs the handler; arguments given as JSON text are parsed first (text that
// does not parse reaches the handler as null).
std::string CallAIFunction(const AssistantFunction &function, const char *name, json_t *arguments, uint32_t userId);

// The tool schema a model sees for the functions.
json_t *BuildAIToolSchema(const std::vector<std::shared_ptr<AssistantFunction>> &functions);

json_t *GetAIFunctionsAsJson();
json_t *GetMCPToolsAsJson();
// found (may be null) tells whether a function was found and called.
std::string CallMCPTool(const char *name, json_t *arguments, uint32_t userId, bool *found);
json_t *GetAIDisabledExtrasAsJson();
void FillAISkillsAndFunctionsMessage(OVCPMessage *msg);

// type 'F' function, 'S' skill; false when the database refuses the change
// (a duplicate included), with memory unchanged.
bool AddAIDisabledItem(char type, const char *name);
bool RemoveAIDisabledItem(char type, const char *name);
std::unordered_set<std::string> GetAIDisabledSkills();
std::unordered_set<std::string> GetAIDisabledFunctions();
bool IsAISkillDisabled(const std::string &name);
bool IsAIFunctionDisabled(const std::string &name);
bool LoadAIDisabledItems();

// A number in any base names an object by id (class -1: any class); other
// text, or a number no object has, goes to the fuzzy name search.
std::shared_ptr<NetObj> FindObjectByNameOrId(const char *reference, int objectClass);
// An integer member goes to the id lookup only; a non-empty text as above.
std::shared_ptr<NetObj> FindObjectByNameOrId(json_t *arguments, const char *key, int objectClass);

// Library scripts as functions. takeLock false: the caller holds the
// registry lock. The script stays the library's; the function keeps only
// its name.
void RegisterAIFunctionScriptHandler(OVSL_LibraryScript *script, bool takeLock);
void UnregisterAIFunctionScriptHandler(OVSL_LibraryScript *script);
// Every function a script provides, with the script, under the registry lock.
void ForEachAIFunctionScript(const std::function<void(const wchar_t *name, const OVSL_LibraryScript *script)> &callback);

// Runs a library script for a function call: its text result, or the
// failure text. The script layer above sets it; until then script functions
// answer "Error: cannot create script VM".
typedef std::string (*AIToolScriptRunner)(const wchar_t *scriptName, const std::shared_ptr<NetObj> &object, const char *arguments,
                                          uint32_t userId);
void SetAIToolScriptRunner(AIToolScriptRunner runner);
