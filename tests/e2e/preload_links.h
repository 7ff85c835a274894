// The text of LD_PRELOAD for libraries anywhere. The dynamic loader splits
// that value at blanks and colons, with no way to quote them: a library in a
// checkout such as "~/my work/p" would never reach the program.
#pragma once

#include <string>
#include <vector>

// Each library through a link of its own in a fresh folder whose path holds
// no blank or colon; the folder is made once per test process and removed at
// its end.
std::string preload_value(const std::vector<std::string>& libraries);
