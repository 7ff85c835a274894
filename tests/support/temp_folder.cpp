/*
 * Makes a uniquely named folder in the system temporary directory, where mkdtemp fills in the
 * XXXXXX in place, and removes it with its contents on destruction, ignoring any error.
 */
#include "support/temp_folder.h"

#include <stdexcept>
#include <stdlib.h>

temp_folder::temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "randexp-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
