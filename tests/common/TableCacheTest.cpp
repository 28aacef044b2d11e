// Tables shared by file and options, kept while a user holds them.
#include "common/TableCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct Numbers {
    int value;
};

std::shared_ptr<const Numbers> load(const std::string& path, const std::string& options, int& loads) {
    return sharedTable<Numbers>(tableKey(path, options), [&] {
        ++loads;
        int v = 0;
        std::ifstream(path) >> v;
        return std::make_shared<const Numbers>(Numbers{v});
    });
}

TEST(TableCache, SharedByResolvedPathAndOptions) {
    char pattern[] = "/tmp/tessarin-cache-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    for (const char* sub : {"/a", "/b"}) {
        ASSERT_EQ(system(("mkdir -p " + dir + sub + "/config").c_str()), 0);
        std::ofstream(dir + sub + "/config/t.par") << (sub[1] == 'a' ? 1 : 2);
    }
    char* cwd = getcwd(nullptr, 0);
    int loads = 0;
    ASSERT_EQ(chdir((dir + "/a").c_str()), 0);
    auto first = load("./config/t.par", "x", loads);
    auto again = load(dir + "/a/config/../config/t.par", "x", loads);
    auto otherOptions = load("./config/t.par", "y", loads);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_NE(first.get(), otherOptions.get());
    EXPECT_EQ(loads, 2);
    // The same relative path from another working directory is another file.
    ASSERT_EQ(chdir((dir + "/b").c_str()), 0);
    auto second = load("./config/t.par", "x", loads);
    EXPECT_EQ(second->value, 2);
    EXPECT_EQ(first->value, 1);
    // Once nobody holds a table, the next user reads the file again.
    ASSERT_EQ(chdir((dir + "/a").c_str()), 0);
    first.reset();
    again.reset();
    std::ofstream(dir + "/a/config/t.par") << 5;
    EXPECT_EQ(load("./config/t.par", "x", loads)->value, 5);
    EXPECT_EQ(loads, 4);
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
