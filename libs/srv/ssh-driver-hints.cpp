// The defaults of the SSH driver hints, which a device driver then changes to fit its device's
// command line: prompts, paging, the test command, terminal type and time-outs.
#include "ovsrvndd.h"

SSHDriverHints::SSHDriverHints()
    : promptPattern("[>$]\\s*$"), enabledPromptPattern("#\\s*$"), enableCommand(nullptr), enablePromptPattern(nullptr),
      paginationDisableCommand(nullptr), paginationPrompt("-+[Mm][Oo][Rr][Ee]-+"), paginationContinue(" "), exitCommand("exit"),
      testCommand("echo orvane_test_12345"), testCommandOutput("orvane_test_12345"), terminalType("vt100"), errorPattern(nullptr),
      collapseCharacterByCharacter(false), commandTimeout(30000), connectTimeout(10000)
{
}
