// The web client's conversations with the AI assistant, polled rather than
// pushed, and the user's own saved prompts. Every route asks for the AI
// assistant right; chats and prompts are always the session user's.
#pragma once

#include "restapi.h"

#define AI_DEBUG_TAG L"restapi.ai"

int H_CreateChat(Context *context);
int H_SendMessage(Context *context);
int H_GetStatus(Context *context);
int H_GetPendingQuestion(Context *context);
int H_AnswerQuestion(Context *context);
int H_ClearChat(Context *context);
int H_DeleteChat(Context *context);

int H_SavedPromptList(Context *context);
int H_SavedPromptCreate(Context *context);
int H_SavedPromptDetails(Context *context);
int H_SavedPromptUpdate(Context *context);
int H_SavedPromptDelete(Context *context);
