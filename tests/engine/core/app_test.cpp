// Data folders: made with their parents, and a failure that says which part is in the way.
#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "support/temp_dir.h"

namespace {

// Checks that App::MakeDirs creates missing folders with mode 0700, accepts existing ones, and on
// failure sets errno and names the blocking part.
bool IsPrivateDir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
}

TEST(AppMakeDirs, MakesParentsAndAcceptsWhatExists) {
    test::TempDir dir;
    const std::string deep = dir / "a/b/c";
    EXPECT_TRUE(eng::App::MakeDirs(deep));
    EXPECT_TRUE(IsPrivateDir(dir / "a"));
    EXPECT_TRUE(IsPrivateDir(deep));
    EXPECT_TRUE(eng::App::MakeDirs(deep)) << "an existing folder is fine";
    EXPECT_TRUE(eng::App::MakeDirs(deep + "/")) << "so is a trailing slash";
}

TEST(AppMakeDirs, NamesThePartInTheWay) {
    test::TempDir dir;
    dir.Write("file", "x");
    struct Case {
        std::string path, failedAt;
        int error;
    };
    // For "file/below" the part reported is "file", the plain file that cannot hold a child. An
    // empty path reports an empty part.
    const Case cases[] = {
        {dir / "file", dir / "file", ENOTDIR},
        {dir / "file/below", dir / "file", ENOTDIR},
        {"", "", ENOENT},
    };
    for (const Case& c : cases) {
        // No case expects this value, so a call that never writes failedAt is caught, even for the
        // empty path.
        std::string failedAt = "unset";
        errno = 0;
        EXPECT_FALSE(eng::App::MakeDirs(c.path, &failedAt)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_EQ(failedAt, c.failedAt) << c.path;
    }
}

}  // namespace
