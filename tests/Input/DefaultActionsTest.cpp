// The key bindings a new game folder gets: every action of the default
// Actions.cfg is one that a shipped script acts on. Actions reach the
// scripts only by name, so a script that names an action nowhere outside
// its comments cannot act on it; a binding nothing handles would sit on
// the keys screen doing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The script without its comments: "--" to the end of the line, and the
// "--[[ ... ]]" blocks. Strings holding "--" do not occur in the scripts'
// action handling.
std::string WithoutComments(const std::string& source)
{
    std::string out;
    std::size_t i = 0;
    while (i < source.size()) {
        if (source.compare(i, 4, "--[[") == 0) {
            const std::size_t end = source.find("]]", i + 4);
            i = end == std::string::npos ? source.size() : end + 2;
        } else if (source.compare(i, 2, "--") == 0) {
            const std::size_t end = source.find('\n', i);
            i = end == std::string::npos ? source.size() : end;
        } else {
            out += source[i++];
        }
    }
    return out;
}

// Whether the code names the action: as a string ("menu", 'menu') or as a
// key of a table constructor ({forward = false}, next_weapon = function).
bool NamesAction(const std::string& code, const std::string& action)
{
    if (code.find('"' + action + '"') != std::string::npos || code.find('\'' + action + '\'') != std::string::npos)
        return true;
    const std::regex key("(^|[{,\\s])" + action + "\\s*=[^=]");
    for (std::sregex_iterator it(code.begin(), code.end(), key), end; it != end; ++it) {
        // A local of that name is no table key.
        const std::size_t at = static_cast<std::size_t>(it->position());
        if (at < 5 || code.compare(at - 5, 6, "local ") != 0) return true;
    }
    return false;
}

TEST(DefaultActionsTest, EveryDefaultBindingIsAnActionAShippedScriptActsOn)
{
    const fs::path source = VEXMOOR_SOURCE_DIR;
    std::string scripts;
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "data" / "Scripts"))
        if (entry.path().extension() == ".lua") scripts += WithoutComments(ReadFile(entry.path())) + "\n";
    ASSERT_FALSE(scripts.empty());

    std::istringstream lines(ReadFile(source / "defaults" / "Actions.cfg"));
    std::vector<std::string> actions;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t semicolon = line.find(';');
        if (semicolon != std::string::npos && semicolon > 0) actions.push_back(line.substr(0, semicolon));
    }
    ASSERT_GE(actions.size(), 10u);
    for (const std::string& action : actions) EXPECT_TRUE(NamesAction(scripts, action)) << action;

    // The check itself: a name only in a comment, or only as a local, is not
    // acted on.
    EXPECT_FALSE(NamesAction(WithoutComments("-- the \"camera\" key\nlocal camera = 1\n"), "camera"));
    EXPECT_TRUE(NamesAction("local keys = {forward = false}\n", "forward"));
    EXPECT_TRUE(NamesAction("if action == \"menu\" then\n", "menu"));
}

}  // namespace
