// Input fields: the named values a user enters before a predefined query or
// an object tool runs, kept in table input_fields under the owner's
// category letter ('Q' queries, 'T' object tools) and owner id.
//
// Thread-safety: none needed; the functions keep no state.
#pragma once

#include <cstdint>
#include <vector>

class OVCPMessage;
struct db_handle_t;
struct db_result_t;

#define MAX_INPUT_FIELD_NAME 32
#define MAX_INPUT_FIELD_DISPLAY_NAME 128
#define MAX_INPUT_FIELD_DEFAULT_VALUE 256

// Input type of a field whose value is masked in everything logged or shown back.
#define INPUT_FIELD_TYPE_PASSWORD 1

// The type and flags mean something only to the clients and are passed
// through unchanged.
struct InputField
{
   wchar_t name[MAX_INPUT_FIELD_NAME];
   wchar_t displayName[MAX_INPUT_FIELD_DISPLAY_NAME];
   wchar_t defaultValue[MAX_INPUT_FIELD_DEFAULT_VALUE];
   uint32_t flags;
   int16_t type;
   int16_t sequence;
};

// Message form from baseId: name, type (int16), display name, flags,
// sequence (int16), default value.
InputField InputFieldFromMessage(const OVCPMessage &msg, uint32_t baseId);
void InputFieldToMessage(const InputField &field, OVCPMessage *msg, uint32_t baseId);
// Row of "SELECT name,input_type,display_name,flags,sequence_num,default_value".
InputField InputFieldFromRow(db_result_t *result, int row);
// False at the first row that cannot be written.
bool InsertInputFields(db_handle_t *hdb, wchar_t category, uint32_t ownerId, const std::vector<InputField> &fields);
