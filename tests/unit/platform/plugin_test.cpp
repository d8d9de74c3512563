/*
 * Loads a small sample library, whose path the build supplies as VORN_SAMPLE_PLUGIN, to check
 * entry lookup, load failures and unloading. A path with no file leaves loadError empty, while a
 * file that is no library fills it, and both leave the plugin unloaded with null entries.
 */
#include "platform/plugin.h"
#include "temp_dir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::TempDir;

TEST(Plugin, LoadsARealLibraryAndFindsItsEntries) {
    Plugin plugin(VORN_SAMPLE_PLUGIN);
    ASSERT_TRUE(plugin.loaded()) << plugin.loadError();
    auto add = plugin.function<int(int, int)>("vorn_sample_add");
    auto length = plugin.function<int(const char16_t*)>("vorn_sample_length");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    // Two Chinese characters and two letters make 4 UTF-16 units.
    EXPECT_EQ(length(u"\u4E2D\u6587ab"), 4);
    // Missing entries are not an error: a caller skips them.
    EXPECT_EQ(plugin.entry("vorn_sample_hidden"), nullptr);
    EXPECT_EQ(plugin.entry("NoSuchEntry"), nullptr);
    EXPECT_EQ(plugin.entry(nullptr), nullptr);
}

TEST(Plugin, MissingFileIsNotLoadedAndNotAnError) {
    TempDir dir;
    for (const std::string& path :
         {dir.file("PrtDll/libPrtLangDll.so"), std::string(), std::string("libm.so.6")}) {
        Plugin plugin(path);
        EXPECT_FALSE(plugin.loaded()) << path; // a bare name is never looked up on the library path
        EXPECT_TRUE(plugin.loadError().empty()) << path;
        EXPECT_EQ(plugin.entry("vorn_sample_add"), nullptr);
    }
}

TEST(Plugin, FileThatIsNotALibraryIsNotLoadedAndSaysWhy) {
    TempDir dir;
    Plugin plugin(dir.write("libBroken.so", "this is not an ELF file"));
    EXPECT_FALSE(plugin.loaded());
    EXPECT_FALSE(plugin.loadError().empty());
    EXPECT_EQ(plugin.entry("anything"), nullptr);
}

bool stillMapped() {
    // RTLD_NOLOAD gives a handle only when the library is already in the process. That handle
    // counts as one more reference, so it has to be closed or the check itself would keep the
    // library loaded.
    void* h = ::dlopen(VORN_SAMPLE_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        ::dlclose(h);
    return h != nullptr;
}

TEST(Plugin, UnloadedOnDestructionAndMovedOwnershipUnloadsOnce) {
    // The unload check at the end means nothing if an earlier holder still has the library.
    ASSERT_FALSE(stillMapped());
    {
        Plugin first(VORN_SAMPLE_PLUGIN);
        ASSERT_TRUE(first.loaded());
        Plugin second = std::move(first);
        EXPECT_FALSE(first.loaded()); // NOLINT(bugprone-use-after-move): moved-from state is defined
        EXPECT_TRUE(second.loaded());
        EXPECT_TRUE(stillMapped());
    }
    EXPECT_FALSE(stillMapped());
}

} // namespace
} // namespace vorn
