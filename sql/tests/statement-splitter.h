// The statement splitter of the database manager's batch runner, rebuilt
// for the tests so that the generated scripts are cut exactly as the
// manager will cut them: quotes, ";" as terminator, routine bodies closed
// by "$$ LANGUAGE" or by END and a "/", line ends turned into blanks, and
// the line end right after a terminator skipped (any other character there
// starts the next statement). A pure function, safe from any thread.
#pragma once

#include <string>
#include <vector>

// The statements in script order, without terminators; blank ones dropped.
std::vector<std::string> SplitLikeBatchRunner(std::string script);
