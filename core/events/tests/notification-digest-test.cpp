// The text of a digest: the prompt the assistant gets, its answer without
// the closing offer, and the plain list of subjects when it gives none.
#include "notification-channel.h"

#include <ovunicode-string.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Returns a raw pointer to a new message that the caller must own; FillDigest hands it straight to
// a unique_ptr. The number i ends up in the subject and, from message 3 on, in the body, so a test
// can tell which message a line came from.
NotificationMessage *HeldMessage(int i)
{
   // Message 7 has no subject; it keeps its number in the list.
   std::wstring subject = (i == 7) ? L"" : L"Node " + std::to_wstring(i) + L" down";
   // Messages 1 and 2 sit on both sides of the body limit: the 200 characters of message 1 are
   // expected whole in the prompt, the 201 of message 2 as 200 characters followed by "...".
   std::wstring body = (i == 1) ? std::wstring(200, L'x') : (i == 2) ? std::wstring(201, L'y') : L"body " + std::to_wstring(i);
   return new NotificationMessage(L"ops", subject.c_str(), body.c_str());
}

void FillDigest(NotificationMessage *digest, int count)
{
   digest->setText(&digest->recipient, L"ops");
   // The list has to exist before the loop below, which appends through this pointer.
   digest->digest = std::make_unique<std::vector<std::unique_ptr<NotificationMessage>>>();
   for (int i = 1; i <= count; i++)
      digest->digest->emplace_back(HeldMessage(i));
}

bool EndsWith(const std::string &text, const std::string &end)
{
   // The size check must come first: with a text shorter than the ending, the subtraction would
   // wrap around and compare() would throw std::out_of_range instead of giving false.
   return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(NotificationDigestTest, TheAssistantIsAskedOnceAndItsOfferCut)
{
   NotificationMessage digest;
   FillDigest(&digest, 60);
   std::vector<std::string> prompts;
   BuildDigestText(&digest, L"mail",
                   [&](const char *prompt)
                   {
                      prompts.push_back(prompt);
                      // The answer is 105 characters long and its offer starts at index 87, about
                      // 83% of the way in, so it is cut together with the blank line before it.
                      return MemCopyStringA(
                          "Sixty nodes went down in rack 4 within ten minutes; the rack switch lost power first.\n\nShall I list them?");
                   });
   // A fatal check, because prompts[0] is read right after it and does not exist if the assistant
   // was never asked.
   ASSERT_EQ(prompts.size(), 1u);
   const std::string &prompt = prompts[0];
   EXPECT_EQ(prompt.find("You are a network monitoring system generating a notification digest."), 0u);
   EXPECT_NE(prompt.find("--- Message 1 ---\nSubject: Node 1 down\nBody: " + std::string(200, 'x') + "\n"), std::string::npos);
   EXPECT_NE(prompt.find("--- Message 2 ---\nSubject: Node 2 down\nBody: " + std::string(200, 'y') + "...\n"), std::string::npos);
   EXPECT_NE(prompt.find("--- Message 50 ---"), std::string::npos);
   EXPECT_EQ(prompt.find("--- Message 51 ---"), std::string::npos);
   // Of 60 held messages the prompt shows 50, which leaves the 10 that its last line counts.
   EXPECT_TRUE(EndsWith(prompt, "Body: body 50\n\n(10 more messages not shown)\n"));

   EXPECT_EQ(WideToUTF8(digest.subject), "[Digest] Notification summary");
   EXPECT_EQ(WideToUTF8(digest.body), "Digest of 60 suppressed notifications on channel \"mail\":\n\n"
                                      "Sixty nodes went down in rack 4 within ten minutes; the rack switch lost power first.");
}

TEST(NotificationDigestTest, WithoutAnswerTheDigestListsEverySubject)
{
   NotificationMessage digest;
   FillDigest(&digest, 60);
   BuildDigestText(&digest, L"mail", [](const char *) { return nullptr; });
   std::string body = WideToUTF8(digest.body);
   EXPECT_EQ(body.find("Digest of 60 suppressed notifications on channel \"mail\":\n\n  1. Node 1 down\n"), 0u);
   // Message 7 has no subject and gives no line, yet the numbers are not closed up: 6 is followed
   // directly by 8, and the last line is still 60.
   EXPECT_NE(body.find("  6. Node 6 down\n  8. Node 8 down\n"), std::string::npos);
   EXPECT_TRUE(EndsWith(body, "\n  60. Node 60 down\n"));
}

// Case 1 has a space, a carriage return and newlines before the offer, and all of them go with it.
// Case 2 opens with an offer phrase, far too early to be cut. In case 3 the text has 75 characters
// and 70% of that is 52.5; the newline before "Shall I" is at index 52 and the one before "Let me
// know if" at 60, so the cut is made at the second. Case 4 has no offer and comes back unchanged.
TEST(NotificationDigestTest, OnlyAnOfferInTheLastThirtyPercentIsCut)
{
   struct
   {
      std::string answer;
      std::string kept;
   } cases[] = {
       {"Disk full on 3 hosts; backups failing on two of them since midnight today.\n \r\nWant me to?",
        "Disk full on 3 hosts; backups failing on two of them since midnight today."},
       {"\nDo you want to know? Links flapped twelve times overnight on the core switch uplinks, twice per hour.",
        "\nDo you want to know? Links flapped twelve times overnight on the core switch uplinks, twice per hour."},
       // The first phrase starts exactly at 70%, so only the second closes the answer.
       {"Two events only, nothing else to report here at all.\nShall I\nLet me know if",
        "Two events only, nothing else to report here at all.\nShall I"},
       {"No closing offer in this answer at all.", "No closing offer in this answer at all."},
   };
   for (const auto &c : cases)
      EXPECT_EQ(CutAssistantOffer(c.answer), c.kept) << c.answer;
}
