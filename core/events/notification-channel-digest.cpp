// The digest of notifications a channel's rate limit held back: a summary asked of the AI
// assistant, its closing offer of further help cut, or else the list of subjects.
#include "notification-channel.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <cwchar>

namespace
{
constexpr size_t MESSAGES_IN_PROMPT = 50;
constexpr size_t BODY_IN_PROMPT = 200;

const char *const s_promptIntroduction =
    "You are a network monitoring system generating a notification digest. The following notifications were suppressed due to rate "
    "limiting. Produce a concise summary of the key issues. Output only the summary text - no introductory phrases, no headers, no "
    "questions. Do not start with phrases like \"Here's a summary\" or \"Below is a digest\". Do not end with questions or offers for "
    "further detail. Just state the facts: what happened, how many times, and what may need attention.\n\n";

// Lines an assistant closes with to offer more help.
const char *const s_offerPhrases[] = {"\nIf you'd like",       "\nIf you would like", "\nWould you like", "\nWant me to",
                                      "\nLet me know if",      "\nI can also",        "\nI can:",         "\nShall I",
                                      "\nWhat would you like", "\nDo you want"};

using Digest = std::vector<std::unique_ptr<NotificationMessage>>;

std::string BuildPrompt(const Digest &messages)
{
   StringBuffer prompt;
   prompt.append(String(s_promptIntroduction));
   for (size_t i = 0; i < messages.size() && i < MESSAGES_IN_PROMPT; i++)
   {
      const NotificationMessage &message = *messages[i];
      prompt.appendFormattedString(L"--- Message %d ---\nSubject: %ls\n", static_cast<int>(i + 1),
                                   (message.subject != nullptr) ? message.subject : L"");
      if (message.body == nullptr)
         continue;
      if (wcslen(message.body) <= BODY_IN_PROMPT)
         prompt.appendFormattedString(L"Body: %ls\n", message.body);
      else
         prompt.append(L"Body: ").append(message.body, BODY_IN_PROMPT).append(L"...\n");
   }
   if (messages.size() > MESSAGES_IN_PROMPT)
      prompt.appendFormattedString(L"\n(%d more messages not shown)\n", static_cast<int>(messages.size() - MESSAGES_IN_PROMPT));
   char *utf8 = UTF8StringFromWideString(prompt);
   std::string text(utf8);
   MemFree(utf8);
   return text;
}

void AppendSubjects(const Digest &messages, StringBuffer *text)
{
   for (size_t i = 0; i < messages.size(); i++)
   {
      const wchar_t *subject = messages[i]->subject;
      if (subject != nullptr && *subject != 0)
         text->appendFormattedString(L"  %d. %ls\n", static_cast<int>(i + 1), subject);
   }
}
} // namespace

// Only a phrase in the last 30% of the answer closes it; the same words
// earlier are part of the summary.
std::string CutAssistantOffer(const std::string &answer)
{
   size_t threshold = answer.size() * 7 / 10;
   size_t cut = std::string::npos;
   for (const char *phrase : s_offerPhrases)
   {
      for (size_t at = answer.find(phrase, threshold + 1); at != std::string::npos; at = answer.find(phrase, at + 1))
      {
         if (at > threshold)
         {
            if (at < cut)
               cut = at;
            break;
         }
      }
   }
   if (cut == std::string::npos)
      return answer;
   while (cut > 0 && (answer[cut - 1] == '\n' || answer[cut - 1] == '\r' || answer[cut - 1] == ' '))
      cut--;
   return answer.substr(0, cut);
}

void BuildDigestText(NotificationMessage *digest, const wchar_t *channelName, const DigestAssistant &assistant)
{
   const Digest &messages = *digest->digest;
   int count = static_cast<int>(messages.size());
   ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Generating digest text for recipient \"%ls\" on channel \"%ls\" (%d messages)",
                   digest->recipientKey(), channelName, count);

   StringBuffer text;
   text.appendFormattedString(L"Digest of %d suppressed notifications on channel \"%ls\":\n\n", count, channelName);
   char *answer = assistant(BuildPrompt(messages).c_str());
   if (answer != nullptr)
   {
      text.append(String(CutAssistantOffer(answer).c_str()));
      MemFree(answer);
   }
   else
   {
      AppendSubjects(messages, &text);
   }
   digest->setText(&digest->subject, L"[Digest] Notification summary");
   digest->setText(&digest->body, text);
}
