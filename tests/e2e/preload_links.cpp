#include "preload_links.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

bool splits_preload(const std::string& path) { return path.find_first_of(" :") != std::string::npos; }

class link_folder {
public:
    // In the temporary folder the user set, unless its path holds a blank or a
    // colon too; then in /tmp.
    link_folder() {
        for (const fs::path& root : {fs::temp_directory_path(), fs::path("/tmp")}) {
            std::string pattern = (root / "randexp-preload-XXXXXX").string();
            if (splits_preload(pattern) || !mkdtemp(pattern.data())) continue;
            path_ = pattern;
            // Open to every user, as the build tree is: an unprivileged run
            // may preload a library too.
            fs::permissions(path_, fs::perms(0755));
            return;
        }
        throw std::runtime_error("no folder for links to the preloaded libraries: neither " +
                                 fs::temp_directory_path().string() + " nor /tmp can hold one");
    }
    ~link_folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    link_folder(const link_folder&) = delete;
    link_folder& operator=(const link_folder&) = delete;

    // A link to the library, made on its first use.
    const std::string& link_to(const std::string& library) {
        auto found = links_.find(library);
        if (found == links_.end()) {
            const fs::path link = path_ / fs::path(library).filename();
            fs::create_symlink(fs::absolute(library), link);
            found = links_.emplace(library, link.string()).first;
        }
        return found->second;
    }

private:
    fs::path path_;
    std::map<std::string, std::string> links_;
};

}  // namespace

std::string preload_value(const std::vector<std::string>& libraries) {
    static link_folder folder;
    std::string value;
    for (const std::string& library : libraries) {
        if (!value.empty()) value += ':';
        value += folder.link_to(library);
    }
    return value;
}
