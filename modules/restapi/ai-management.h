// What web clients manage of the AI assistant: the catalogue of its skills
// and functions with the names an administrator disabled, its memory, and
// the messages its background work leaves for users. The assistant decides
// who may read or change memory entries and messages; these handlers map
// its result codes and audit the changes.
#pragma once

#include "restapi.h"

int H_AISkillsAndFunctions(Context *context);
int H_AIDisabledItemAdd(Context *context);
int H_AIDisabledItemRemove(Context *context);

int H_AIMemoryList(Context *context);
int H_AIMemoryCreate(Context *context);
int H_AIMemoryDetails(Context *context);
int H_AIMemoryUpdate(Context *context);
int H_AIMemoryDelete(Context *context);

int H_AIMessageList(Context *context);
int H_AIMessageDetails(Context *context);
int H_AIMessageDelete(Context *context);
int H_AIMessageSetStatus(Context *context);
