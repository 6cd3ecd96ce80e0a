#include "replacement_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tav {

ReplacementPlan PlanReplacement(const fs::path& asked) {
    ReplacementPlan plan;
    std::error_code ec;
    plan.target = asked;
    if (fs::is_symlink(asked, ec)) {
        const fs::path real = fs::weakly_canonical(asked, ec);
        if (!ec)
            plan.target = real;
    }
    if (fs::is_directory(plan.target, ec))
        plan.problem = "it is a folder";
    else if (fs::exists(plan.target, ec) && ::access(plan.target.c_str(), W_OK) != 0)
        plan.problem = std::string("it may not be written to (") + std::strerror(errno) +
                       "); it was left as it was";
    fs::path folder = plan.target.parent_path();
    if (folder.empty())
        folder = ".";
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + string.
    std::string hidden(1, '.');
    hidden.append(plan.target.filename().string()).append(".XXXXXX");
    plan.pattern = (folder / hidden).string();
    return plan;
}

mode_t NewFileMode(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace tav
