/*
 * Names and creates the per-user folder for state kept between runs, from the environment and with
 * mkdir and stat.
 */
#include "common/statefolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace corvane {

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string StateFolder(const char* area)
{
    if (const std::string state = EnvironmentValue("XDG_STATE_HOME"); !state.empty() && state.front() == '/')
        return state + "/corvane/" + area;
    if (const std::string home = EnvironmentValue("HOME"); !home.empty())
        return home + "/.local/state/corvane/" + area;
    return {};
}

int MakeFolders(const std::string& path)
{
    // Each prefix ending at a slash is made in turn, starting the search at 1 so "/a/b" makes "/a"
    // then "/a/b" with no empty first part.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    // EEXIST also comes from a file in the way, hence the final check that the path is a folder.
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

} // namespace corvane
