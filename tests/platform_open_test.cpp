// The open of a name found read-only that is a link whose end is missing by
// the time of the open: the file is made at the link's end, found as the
// system finds it, and the unit is writable.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct dangling_case {
    const char* name;
    // Each link and its text, made in order; "@" at the start of a text
    // stands for the test folder's path.
    std::vector<std::pair<std::string, std::string>> links;
    std::string made;  // where the file is made, in the folder; empty: the open fails
};

void PrintTo(const dangling_case& c, std::ostream* out) { *out << c.name; }

class dangling_link_at_the_open : public testing::TestWithParam<dangling_case> {};

TEST_P(dangling_link_at_the_open, makes_the_file_at_its_end) {
    const dangling_case& c = GetParam();
    temp_folder folder;
    for (const auto& [link, text] : c.links) {
        fs::create_directories((folder / link).parent_path());
        fs::create_symlink(text.starts_with('@') ? folder.path().string() + text.substr(1) : text, folder / link);
    }
    // The name has a folder in it, as a relative link's end is found from
    // the link's folder and not from the current one.
    const std::string name = (folder / "slopedraw.txt").string();
    const platform_file file = platform_open(name.c_str(), true);
    if (c.made.empty()) {
        EXPECT_LT(file.handle, 0);
        EXPECT_STREQ(platform_error_text(), strerror(ELOOP));
        return;
    }
    ASSERT_GE(file.handle, 0) << platform_error_text();
    EXPECT_FALSE(file.read_only);
    EXPECT_EQ(platform_write(file.handle, "x\r\n", 3), 3);
    platform_close(file.handle);
    EXPECT_EQ(read_file(folder / c.made), "x\r\n");
    for (const auto& [link, text] : c.links) EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
}

// A link's text of n bytes that leads to name beside the link: "./" over and
// over, then the name.
std::string padded_text(size_t n, const std::string& name) {
    std::string text;
    while (text.size() + 2 + name.size() <= n) text += "./";
    if (text.size() + name.size() < n) text += '/';
    return text + name;
}

// Twenty links of 257 bytes, each in one of two folders of 250-byte names
// and leading to the next in the other: their texts joined would pass any
// path's limit, though the system follows each from its own folder.
std::vector<std::pair<std::string, std::string>> chain_across_two_folders() {
    const std::string folders[2] = {std::string(250, 'A'), std::string(250, 'B')};
    const auto link = [&](int i) { return folders[i % 2] + "/l" + (i < 10 ? "0" : "") + std::to_string(i); };
    std::vector<std::pair<std::string, std::string>> links = {{"slopedraw.txt", link(1)}};
    for (int i = 1; i < 20; ++i) links.push_back({link(i), "../" + link(i + 1)});
    links.push_back({link(20), "../" + folders[1] + "/end.txt"});
    return links;
}

INSTANTIATE_TEST_SUITE_P(
    each, dangling_link_at_the_open,
    testing::Values(dangling_case{"beside_it", {{"slopedraw.txt", "end.txt"}}, "end.txt"},
                    dangling_case{"from_the_folder_of_each_link",
                                  {{"slopedraw.txt", "sub/middle"}, {"sub/middle", "end.txt"}},
                                  "sub/end.txt"},
                    dangling_case{"absolute", {{"slopedraw.txt", "@/end.txt"}}, "end.txt"},
                    // A text one byte short of the longest a link holds, read
                    // from a subfolder.
                    dangling_case{"a_long_text_in_a_subfolder",
                                  {{"slopedraw.txt", "s/l"}, {"s/l", padded_text(PATH_MAX - 2, "end.txt")}},
                                  "s/end.txt"},
                    dangling_case{"a_chain_of_long_texts", chain_across_two_folders(),
                                  std::string(250, 'B') + "/end.txt"},
                    dangling_case{"a_loop", {{"slopedraw.txt", "other"}, {"other", "slopedraw.txt"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
