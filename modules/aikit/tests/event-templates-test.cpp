// The event template functions called directly: a user-defined template
// made, read by code (decimal and hexadecimal) and by name, changed and
// deleted, and the refusals (rights, missing and unknown arguments, the
// system's own templates) that leave every template as it was.
#include "event-functions-fixture.h"
#include "event-templates.h"
#include "aikit.h"

#include <ovcore-objects-user-directory.h>

#include <cstring>

namespace
{
// Gives each test a fresh user, editor, who may use the assistant and view and edit the event
// database, while the Everyone group holds no system rights. Tests pass JSON text to the handlers
// through Call or CallJson and read templates back through Summary, which folds one template into
// a single comparable string.
class EventTemplateFunctionTest : public EventFunctionTest
{
 protected:
   // Every user is in the Everyone group, whose rights would otherwise
   // let each view the templates.
   void SetUp() override
   {
      EventFunctionTest::SetUp();
      // Read before the next line clears the rights, because TearDown has no other source to
      // restore them from. Swapped, the two lines would save 0 and leave the group without rights
      // after the test.
      m_everyoneRights = GetEffectiveSystemRights(GROUP_EVERYONE);
      SetSystemRights(GROUP_EVERYONE, 0);
      editor = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_VIEW_EVENT_DB | SYSTEM_ACCESS_EDIT_EVENT_DB);
   }
   void TearDown() override
   {
      // Undone in the reverse order of SetUp, so the next test finds the group's own rights rather
      // than 0.
      SetSystemRights(GROUP_EVERYONE, m_everyoneRights);
      EventFunctionTest::TearDown();
   }

   // "name severity flags message description tags" of the template read.
   std::string Summary(const std::string &arguments)
   {
      JsonDocument found = CallJson(F_GetEventTemplate, arguments.c_str(), editor);
      // A refusal is plain text and no JSON object, so the handler is called again and its text
      // returned as it is. That lets a test compare "not found" answers through the same helper.
      if (!json_is_object(found.get()))
         return Call(F_GetEventTemplate, arguments.c_str(), editor);
      // json_object_get lends a reference that belongs to found, so json_incref provides a
      // separate one for JsonResult. An empty description leaves two spaces in a row, and a
      // template without tags ends in "[]".
      return Text(found.get(), "name") + " " + std::to_string(Number(found.get(), "severity")) + " " +
             std::to_string(Number(found.get(), "flags")) + " " + Text(found.get(), "message") + " " + Text(found.get(), "description") +
             " " + JsonResult(json_incref(json_object_get(found.get(), "tags")));
   }

   uint32_t editor = 0;

 private:
   uint64_t m_everyoneRights = 0;
};

TEST_F(EventTemplateFunctionTest, AUserTemplateIsMadeReadChangedAndDeleted)
{
   std::string made =
       Call(F_CreateEventTemplate,
            R"({"name": "AI_DISK_FULL", "severity": "Critical", "message": "Disk %1 full", "description": "d", "tags": "disk,storage"})",
            editor);
   const char *prefix = "Event template \"AI_DISK_FULL\" created successfully with code ";
   // rfind with position 0 can match at the start alone, which makes this a prefix test. It has to
   // stop the test on failure, since substr and stoul below throw when the text is shorter or no
   // number follows.
   ASSERT_EQ(made.rfind(prefix, 0), 0u) << made;
   uint32_t code = static_cast<uint32_t>(std::stoul(made.substr(strlen(prefix))));
   EXPECT_GE(code, 100000u);
   std::string byCode = "{\"code\": " + std::to_string(code) + "}";
   char hex[32];
   // The same code in hexadecimal, for example 100000 becomes 0x186A0. It is sent as a JSON
   // string, as JSON has no hexadecimal numbers.
   snprintf(hex, sizeof(hex), "0x%X", code);

   // "Critical" is stored as 4 whatever its case, the flags are 1 although the request named none,
   // and "disk,storage" comes back as an array of two tags.
   EXPECT_EQ(Summary(byCode), "AI_DISK_FULL 4 1 Disk %1 full d [\"disk\", \"storage\"]");
   EXPECT_EQ(Summary(std::string(R"({"code": ")") + hex + "\"}"), "AI_DISK_FULL 4 1 Disk %1 full d [\"disk\", \"storage\"]");
   // Code 0 counts as no code, so the name decides.
   EXPECT_EQ(Summary(R"({"code": 0, "name": "AI_DISK_FULL"})"), "AI_DISK_FULL 4 1 Disk %1 full d [\"disk\", \"storage\"]");

   EXPECT_EQ(Call(F_ModifyEventTemplate,
                  R"({"name": "AI_DISK_FULL", "newName": "AI_DISK_NEARLY_FULL", "severity": "warning", "description": ""})", editor),
             "Event template with code " + std::to_string(code) + " modified successfully");
   // The empty description replaced "d", hence the two spaces, while message and tags, which the
   // request left out, kept their values. An empty string is therefore a change and a missing
   // member is not.
   EXPECT_EQ(Summary(byCode), "AI_DISK_NEARLY_FULL 1 1 Disk %1 full  [\"disk\", \"storage\"]");
   EXPECT_EQ(Call(F_ModifyEventTemplate, byCode.c_str(), editor),
             "Error: No modifications specified. Provide at least one of: newName, severity, message, description, tags");
   EXPECT_EQ(Call(F_CreateEventTemplate, R"({"name": "AI_DISK_NEARLY_FULL", "severity": "minor", "message": "again"})", editor),
             "Error: Event template with this name already exists");
   // substr drops the closing brace so that a member can be added: {"code": 100000} becomes
   // {"code": 100000, "newName": "SYS_NODE_DOWN"}. A rename is held to the same unique names as a
   // creation, the system's names included.
   EXPECT_EQ(Call(F_ModifyEventTemplate, (byCode.substr(0, byCode.size() - 1) + R"(, "newName": "SYS_NODE_DOWN"})").c_str(), editor),
             "Error: Event template with this name already exists");

   EXPECT_EQ(Call(F_DeleteEventTemplate, R"({"name": "AI_DISK_NEARLY_FULL"})", editor),
             "Event template with code " + std::to_string(code) + " deleted successfully");
   // Deleted by name but looked up by code, so the template must be gone under both keys.
   EXPECT_EQ(Summary(byCode), "Error: Event template with code " + std::to_string(code) + " not found");
}

TEST_F(EventTemplateFunctionTest, RefusalsChangeNoTemplate)
{
   uint32_t viewer = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_VIEW_EVENT_DB);
   uint32_t stranger = NewUser();
   // Taken before any refusal, to be compared with a second reading at the end.
   std::string systemTemplate = Summary(R"({"name": "SYS_NODE_DOWN"})");
   const char *viewRefused = "Error: User does not have rights to view event configuration";
   const char *editRefused = "Error: User does not have rights to edit event configuration";
   const char *invalidSeverity = "Error: Invalid severity value. Must be one of: normal, warning, minor, major, critical";
   // The handlers share one signature, so a single table can drive them all. In the rows, "zero"
   // and an empty name count as missing, and " AI_X" is refused rather than trimmed. "0x1C" is 28,
   // a system code, and that refusal comes first even though the request names no change.
   const struct
   {
      std::string (*function)(json_t *, uint32_t);
      uint32_t user;
      const char *arguments;
      const char *answer;
   } cases[] = {
       {F_GetEventTemplate, stranger, R"({"code": 28})", viewRefused},
       {F_CreateEventTemplate, viewer, R"({"name": "AI_X", "severity": "minor", "message": "m"})", editRefused},
       {F_ModifyEventTemplate, viewer, R"({"code": 28, "message": "m"})", editRefused},
       {F_DeleteEventTemplate, viewer, R"({"code": 28})", editRefused},
       {F_GetEventTemplate, editor, R"({"code": "zero", "name": ""})", "Error: Either event template code or name must be provided"},
       {F_DeleteEventTemplate, editor, "{}", "Error: Either event template code or name must be provided"},
       {F_GetEventTemplate, editor, R"({"name": "AI_NO_SUCH_TEMPLATE"})",
        "Error: Event template with name \"AI_NO_SUCH_TEMPLATE\" not found"},
       {F_ModifyEventTemplate, editor, R"({"code": 4000000, "message": "m"})", "Error: Event template with code 4000000 not found"},
       {F_CreateEventTemplate, editor, R"({"severity": "minor", "message": "m"})", "Error: Event template name is required"},
       {F_CreateEventTemplate, editor, R"({"name": "AI_X", "severity": "", "message": "m"})", "Error: Event severity is required"},
       {F_CreateEventTemplate, editor, R"({"name": "AI_X", "severity": "info", "message": "m"})", invalidSeverity},
       {F_CreateEventTemplate, editor, R"({"name": "AI_X", "severity": "minor"})", "Error: Event message template is required"},
       {F_CreateEventTemplate, editor, R"({"name": " AI_X", "severity": "minor", "message": "m"})",
        "Error: Invalid event template name. Name must be alphanumeric with underscores."},
       {F_ModifyEventTemplate, editor, R"({"name": "SYS_NODE_DOWN", "message": "changed"})",
        "Error: Cannot modify system event templates. Only user-defined templates (code >= 100000) can be modified."},
       {F_ModifyEventTemplate, editor, R"({"code": "0x1C"})",
        "Error: Cannot modify system event templates. Only user-defined templates (code >= 100000) can be modified."},
       {F_DeleteEventTemplate, editor, R"({"name": "SYS_NODE_DOWN"})",
        "Error: Cannot delete system event templates. Only user-defined templates (code >= 100000) can be deleted."},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Call(c.function, c.arguments, c.user), c.answer) << c.arguments;

   // A long name of two-byte characters comes back whole, as text the
   // chat can still put into JSON.
   std::string longName;
   // 150 characters of two bytes make 300 bytes, so a cut at an odd byte count would split a
   // character and spoil the text.
   for (int i = 0; i < 150; i++)
      longName += "\xC3\xA4";
   std::string arguments = "{\"name\": \"" + longName + "\"}";
   EXPECT_EQ(Call(F_GetEventTemplate, arguments.c_str(), editor), "Error: Event template with name \"" + longName + "\" not found");

   std::string made = Call(F_CreateEventTemplate, R"({"name": "AI_SEVERITY_KEPT", "severity": "major", "message": "m"})", editor);
   ASSERT_NE(made.find("created successfully"), std::string::npos) << made;
   EXPECT_EQ(Call(F_ModifyEventTemplate, R"({"name": "AI_SEVERITY_KEPT", "severity": "info", "message": "lost"})", editor),
             invalidSeverity);
   // The refused request also carried a valid message, yet both severity 3 and message "m" remain.
   // The severity must be checked before anything is written.
   EXPECT_EQ(Summary(R"({"name": "AI_SEVERITY_KEPT"})"), "AI_SEVERITY_KEPT 3 1 m  []");
   EXPECT_NE(Call(F_DeleteEventTemplate, R"({"name": "AI_SEVERITY_KEPT"})", editor).find("deleted successfully"), std::string::npos);
   EXPECT_EQ(Summary(R"({"name": "SYS_NODE_DOWN"})"), systemTemplate);
   // Summary returns an error text when the template is missing, and two equal errors would
   // satisfy the comparison above. This makes sure a real template was compared.
   EXPECT_EQ(systemTemplate.rfind("SYS_NODE_DOWN ", 0), 0u) << systemTemplate;
}
} // namespace
