// What every AI function handler of the module shares: the lenient readers
// of the model's arguments, the look-up of a data collection item the model
// names, the JSON forms of users and objects, the compact result text
// and the texts of the failures several handlers report.
//
// A handler takes the arguments object (borrowed: it neither keeps nor
// releases it) and the identifier of the user the assistant works for, and
// returns text: JSON for data, a sentence otherwise. It never throws and
// never returns an empty text. Nothing here holds state or takes a lock of
// its own, so handlers run on any thread, several at once.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class DataCollectionOwner;
class DCObject;

// Texts shared by several handlers.
extern const char AI_OBJECT_NOT_FOUND[];
extern const char AI_ACCESS_DENIED[];
extern const char AI_NOT_DATA_COLLECTION_TARGET[];
extern const char AI_METRIC_NOT_FOUND[];
extern const char AI_NOT_DATA_COLLECTION_ITEM[];
extern const char AI_METRIC_REFERENCE_MISSING[];

// The text of a string member; defaultValue (which may be null) for any
// other value or none.
const char *GetJsonStringArgument(json_t *arguments, const char *name, const char *defaultValue = nullptr);
// What a JSON value gives as an identifier: an integer, or a text that
// begins with a number in any base ("0x1F", "017"); *id is set only for a
// number within 32 bits. A negative or larger number names no object.
enum class JsonIdentifier
{
   NotANumber,
   InRange,
   OutOfRange
};
JsonIdentifier ReadJsonIdentifier(json_t *value, uint32_t *id);
// The identifier of ReadJsonIdentifier, true as 1; 0 (not given) for
// anything else, a number out of range included.
uint32_t GetJsonIdArgument(json_t *arguments, const char *name);
// An integer, a numeric text in any base, true as 1 and false as 0;
// defaultValue for anything else.
int64_t GetJsonIntegerArgument(json_t *arguments, const char *name, int64_t defaultValue);
// true and false, the texts "true" and "false" in any case, an integer
// (non-zero is true); defaultValue for anything else, other texts included.
bool GetJsonBooleanArgument(json_t *arguments, const char *name, bool defaultValue);

// The item the reference names on the owner, for the user: a text wholly
// read as an unsigned decimal number names it by identifier (and the user
// must be allowed to see it), any other text by name, without regard to
// case. The caller has made sure the reference is not empty.
std::shared_ptr<DCObject> FindDCObjectByNameOrId(const DataCollectionOwner &owner, const char *reference, uint32_t userId);

// The name of the user or group, "{id}" for an identifier that names
// neither.
json_t *UserNameToJson(uint32_t userId);
// The name of the object, "unknown" when there is none.
json_t *ObjectNameToJson(uint32_t objectId);

// The value as JSON text on one line (the serialiser's default form),
// members in the order they were added; the value is released.
std::string JsonResult(json_t *value);

// A refusal as the model reads it: "Error: " and the reason. Callers that
// count failed calls (the MCP call path) look for that start.
std::string Refusal(const std::string &reason);

// How many of the text's first length bytes stay when it is cut to at most
// limit bytes: never inside a character, since a split UTF-8 sequence is
// no text the JSON writer takes.
size_t UTF8CutLength(const char *text, size_t length, size_t limit);
// The text cut to at most limit bytes that way.
void CutUTF8(std::string *text, size_t limit);
