// The global registry of AI assistant functions and everything that reads
// it: the tool schema of chats, the listings for clients and the web API,
// and the MCP tool list and call.
#include "ai-debug-tags.h"
#include "ovcore-ai-functions.h"
#include "ovcore-ai-skills.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <map>

namespace
{
// Guards s_functions. The code here hands out shared pointers and releases the lock before a
// handler runs, so a slow handler does not hold up the registry and may itself look functions up.
Mutex s_registryLock;
// Ordered by name so every listing is stable.
std::map<std::string, std::shared_ptr<AssistantFunction>> s_functions;

// Builds the JSON Schema object that both the chat tool schema and the MCP tool list embed. The
// caller owns the returned reference; the json_object_set_new calls hand each inner value over to
// its parent, so nothing needs releasing here.
json_t *ParameterSchema(const AssistantFunction &function)
{
   json_t *properties = json_object();
   for (const AssistantFunctionParameter &parameter : function.parameters)
   {
      json_t *property = json_object();
      json_object_set_new(property, "type", json_string(parameter.type.c_str()));
      json_object_set_new(property, "description", json_string(parameter.description.c_str()));
      // JSON Schema describes array elements under "items", so a parameter of type "array" with
      // itemType "string" becomes {"type":"array","items":{"type":"string"}}. For other types
      // itemType is ignored.
      if (parameter.type == "array")
      {
         json_t *items = json_object();
         json_object_set_new(items, "type", json_string(parameter.itemType.c_str()));
         json_object_set_new(property, "items", items);
      }
      json_object_set_new(properties, parameter.name.c_str(), property);
   }
   json_t *schema = json_object();
   json_object_set_new(schema, "type", json_string("object"));
   json_object_set_new(schema, "properties", properties);
   // The list is left empty, so the schema marks no parameter as mandatory and a handler has to
   // cope with absent arguments.
   json_object_set_new(schema, "required", json_array());
   return schema;
}

// Same content as an entry of BuildAIToolSchema, but flat and with the schema under "inputSchema",
// the key MCP uses.
json_t *MCPTool(const AssistantFunction &function)
{
   json_t *tool = json_object();
   json_object_set_new(tool, "name", json_string(function.name.c_str()));
   json_object_set_new(tool, "description", json_string(function.description.c_str()));
   json_object_set_new(tool, "inputSchema", ParameterSchema(function));
   return tool;
}

// Disabled names that no registered skill or function bears: skills first.
std::vector<std::pair<char, std::string>> DisabledExtras()
{
   // Each pair holds a type letter, 'S' for a skill or 'F' for a function, and the name. With "a"
   // and "b" disabled as functions and only "a" registered, the result is one pair, ('F', "b").
   std::vector<std::pair<char, std::string>> extras;
   std::unordered_set<std::string> skills = GetAISkillNames();
   for (const std::string &name : GetAIDisabledSkills())
      if (skills.count(name) == 0)
         extras.emplace_back('S', name);
   std::unordered_set<std::string> disabledFunctions = GetAIDisabledFunctions();
   LockGuardT<Mutex> guard(s_registryLock);
   // Names are compared with the global registry only, so a disabled function that exists just
   // inside a skill is listed here too.
   for (const std::string &name : disabledFunctions)
      if (s_functions.count(name) == 0)
         extras.emplace_back('F', name);
   return extras;
}
} // namespace

// The first registration of a name wins: a duplicate is logged and dropped, and the existing
// handler stays in place. To replace a function, unregister it first.
void RegisterAIAssistantFunction(const char *name, const char *description, const std::vector<AssistantFunctionParameter> &parameters,
                                 AssistantFunctionHandler handler, bool safeForBackground)
{
   LockGuardT<Mutex> guard(s_registryLock);
   if (s_functions.count(name) != 0)
   {
      ovlog_write_tag(OVLOG_WARNING, AI_ASSISTANT_DEBUG_TAG, L"Global AI assistant function \"%hs\" already registered", name);
      return;
   }
   auto function = std::make_shared<AssistantFunction>();
   function->name = name;
   function->description = description;
   function->parameters = parameters;
   function->handler = std::move(handler);
   function->safeForBackground = safeForBackground;
   s_functions.emplace(name, function);
}

// Returns false if the name was not registered. Whoever already holds the shared pointer, such as
// a call in progress, keeps a usable function after the erase.
bool UnregisterAIAssistantFunction(const char *name)
{
   LockGuardT<Mutex> guard(s_registryLock);
   return s_functions.erase(name) > 0;
}

namespace
{
// The vector is a local static so that it is constructed on first use. A registrar can therefore
// be added from the static initializer of another source file, whatever order those initializers
// run in.
std::vector<void (*)()> &Registrars()
{
   static std::vector<void (*)()> registrars;
   return registrars;
}
bool s_registrarsRun = false;
} // namespace

// Before RunAIFunctionRegistrars the registrar is only stored; after it, it is also called at
// once, so a late addition is not lost.
void AddAIFunctionRegistrar(void (*registrar)())
{
   Registrars().push_back(registrar);
   if (s_registrarsRun)
      registrar();
}

void RunAIFunctionRegistrars()
{
   // A second call does nothing; running the registrars twice would only produce duplicate
   // warnings from RegisterAIAssistantFunction.
   if (s_registrarsRun)
      return;
   s_registrarsRun = true;
   for (auto registrar : Registrars())
      registrar();
}

size_t GetAIFunctionCount()
{
   LockGuardT<Mutex> guard(s_registryLock);
   return s_functions.size();
}

// Lets a caller hold the registry steady over several steps. It must be paired with
// UnlockAIFunctionRegistry, or other threads block at their next registry access.
void LockAIFunctionRegistry()
{
   s_registryLock.lock();
}

void UnlockAIFunctionRegistry()
{
   s_registryLock.unlock();
}

// Takes a local copy of the disabled names first, then filters under the lock. The result is a
// snapshot in name order: later registrations or disabling do not change it.
std::vector<std::shared_ptr<AssistantFunction>> GetEnabledAIFunctions()
{
   std::unordered_set<std::string> disabled = GetAIDisabledFunctions();
   std::vector<std::shared_ptr<AssistantFunction>> functions;
   LockGuardT<Mutex> guard(s_registryLock);
   for (const auto &entry : s_functions)
      if (disabled.count(entry.first) == 0)
         functions.push_back(entry.second);
   return functions;
}

// Does not look at whether the function is disabled; CallMCPTool checks that before it comes here.
// An unknown name gives nullptr.
std::shared_ptr<AssistantFunction> FindAIFunction(const char *name)
{
   LockGuardT<Mutex> guard(s_registryLock);
   auto it = s_functions.find(name);
   return (it != s_functions.end()) ? it->second : nullptr;
}

// Runs the handler with arguments given either as a JSON value or as a string holding JSON text.
// The caller keeps ownership of arguments in both cases.
std::string CallAIFunction(const AssistantFunction &function, const char *name, json_t *arguments, uint32_t userId)
{
   if (json_is_string(arguments))
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 7, L"AI assistant function \"%hs\" called with arguments %hs", name, json_string_value(arguments));
      // The string "{\"id\":5}" becomes an object with id 5, and JSON_DECODE_ANY also admits a
      // bare number or string. Text that does not parse reaches the handler as a null pointer,
      // which json_decref accepts afterwards.
      json_t *parsed = json_loads(json_string_value(arguments), JSON_DECODE_ANY, nullptr);
      std::string result = function.handler(parsed, userId);
      json_decref(parsed);
      return result;
   }
   // The level is tested first because json_dumps would otherwise serialize the arguments on each
   // call just to discard the text.
   if (ovlog_get_debug_level_tag(AI_ASSISTANT_DEBUG_TAG) >= 7)
   {
      char *text = (arguments != nullptr) ? json_dumps(arguments, JSON_COMPACT) : nullptr;
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 7, L"AI assistant function \"%hs\" called with arguments %hs", name,
                      (text != nullptr) ? text : "null");
      free(text);
   }
   return function.handler(arguments, userId);
}

// Wraps each function as {"type":"function","function":{...}}, the form chat completion APIs
// expect for tools. An empty input gives an empty array, not null.
json_t *BuildAIToolSchema(const std::vector<std::shared_ptr<AssistantFunction>> &functions)
{
   json_t *tools = json_array();
   for (const auto &function : functions)
   {
      json_t *definition = json_object();
      json_object_set_new(definition, "name", json_string(function->name.c_str()));
      json_object_set_new(definition, "description", json_string(function->description.c_str()));
      json_object_set_new(definition, "parameters", ParameterSchema(*function));
      json_t *tool = json_object();
      json_object_set_new(tool, "type", json_string("function"));
      json_object_set_new(tool, "function", definition);
      json_array_append_new(tools, tool);
   }
   return tools;
}

// Unlike the tool schema, this listing keeps disabled functions and marks them with a flag, and
// gives parameters as a plain array without the element type of arrays.
json_t *GetAIFunctionsAsJson()
{
   std::unordered_set<std::string> disabled = GetAIDisabledFunctions();
   json_t *list = json_array();
   LockGuardT<Mutex> guard(s_registryLock);
   for (const auto &entry : s_functions)
   {
      const AssistantFunction &function = *entry.second;
      json_t *parameters = json_array();
      for (const AssistantFunctionParameter &parameter : function.parameters)
      {
         json_t *item = json_object();
         json_object_set_new(item, "name", json_string(parameter.name.c_str()));
         json_object_set_new(item, "type", json_string(parameter.type.c_str()));
         json_object_set_new(item, "description", json_string(parameter.description.c_str()));
         json_array_append_new(parameters, item);
      }
      json_t *item = json_object();
      json_object_set_new(item, "name", json_string(function.name.c_str()));
      json_object_set_new(item, "description", json_string(function.description.c_str()));
      json_object_set_new(item, "disabled", json_boolean(disabled.count(function.name) != 0));
      json_object_set_new(item, "parameters", parameters);
      json_array_append_new(list, item);
   }
   return list;
}

// Global functions go in first, then those of skills that are not disabled. Functions bound to a
// chat are left out, since an MCP call has no chat.
json_t *GetMCPToolsAsJson()
{
   std::unordered_set<std::string> disabledFunctions = GetAIDisabledFunctions();
   std::unordered_set<std::string> disabledSkills = GetAIDisabledSkills();
   std::unordered_set<std::string> listed;
   json_t *tools = json_array();
   {
      LockGuardT<Mutex> guard(s_registryLock);
      for (const auto &entry : s_functions)
      {
         if (entry.second->chatBound || (disabledFunctions.count(entry.first) != 0))
            continue;
         json_array_append_new(tools, MCPTool(*entry.second));
         listed.insert(entry.first);
      }
   }
   for (const auto &function : GetAISkillFunctions(disabledSkills))
   {
      // The insert stands last in the condition, so a name is recorded only for a function that
      // passed the other tests. It fails for a name already listed, which keeps names unique and
      // lets the global function win.
      if (function->chatBound || (disabledFunctions.count(function->name) != 0) || !listed.insert(function->name).second)
         continue;
      json_array_append_new(tools, MCPTool(*function));
   }
   return tools;
}

// Looks in the global registry first and in enabled skills second. Disabled, unknown and
// chat-bound functions all give the same error text; found, which may be null, tells that text
// from a handler's own result.
std::string CallMCPTool(const char *name, json_t *arguments, uint32_t userId, bool *found)
{
   std::shared_ptr<AssistantFunction> function;
   if (!IsAIFunctionDisabled(name))
   {
      function = FindAIFunction(name);
      if (function == nullptr)
         function = FindAISkillFunction(name, GetAIDisabledSkills());
   }
   bool callable = (function != nullptr) && !function->chatBound;
   if (found != nullptr)
      *found = callable;
   return callable ? CallAIFunction(*function, name, arguments, userId) : std::string("Error: function not found");
}

json_t *GetAIDisabledExtrasAsJson()
{
   json_t *list = json_array();
   for (const auto &extra : DisabledExtras())
   {
      json_t *item = json_object();
      char type[2] = {extra.first, 0};
      json_object_set_new(item, "type", json_string(type));
      json_object_set_new(item, "name", json_string(extra.second.c_str()));
      json_array_append_new(list, item);
   }
   return list;
}

// Each function takes a block of 256 field IDs: 0 to 2 for name, description and disabled flag, 9
// for the parameter count, and three per parameter from 10. The second function starts at
// VID_LIST_BASE + 256, with its first parameter name at + 266. A block has room for 82 parameters,
// as 10 + 82 * 3 = 256.
void FillAISkillsAndFunctionsMessage(OVCPMessage *msg)
{
   FillAISkillsMessage(msg);
   {
      LockGuardT<Mutex> guard(s_registryLock);
      std::unordered_set<std::string> disabled = GetAIDisabledFunctions();
      msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(s_functions.size()));
      uint32_t base = VID_LIST_BASE;
      for (const auto &entry : s_functions)
      {
         const AssistantFunction &function = *entry.second;
         msg->setFieldFromUtf8String(base, function.name.c_str());
         msg->setFieldFromUtf8String(base + 1, function.description.c_str());
         msg->setField(base + 2, static_cast<int16_t>(disabled.count(function.name) != 0 ? 1 : 0));
         msg->setField(base + 9, static_cast<int32_t>(function.parameters.size()));
         uint32_t field = base + 10;
         for (const AssistantFunctionParameter &parameter : function.parameters)
         {
            msg->setFieldFromUtf8String(field++, parameter.name.c_str());
            msg->setFieldFromUtf8String(field++, parameter.description.c_str());
            msg->setFieldFromUtf8String(field++, parameter.type.c_str());
         }
         base += 256;
      }
   }
   // Called after the block above has released the registry lock, because DisabledExtras takes
   // that lock itself.
   std::vector<std::pair<char, std::string>> extras = DisabledExtras();
   msg->setField(VID_AI_DISABLED_EXTRAS_COUNT, static_cast<uint32_t>(extras.size()));
   uint32_t base = 0x58000000;
   for (const auto &extra : extras)
   {
      char type[2] = {extra.first, 0};
      msg->setFieldFromUtf8String(base, extra.second.c_str());
      msg->setFieldFromUtf8String(base + 1, type);
      base += 256;
   }
}
