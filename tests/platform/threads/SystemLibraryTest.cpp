// System libraries loaded when first needed.
#include "platform/threads/SystemLibrary.h"

#include <gtest/gtest.h>

using tide::SystemLibrary;

TEST(SystemLibrary, FindsTheFunctionsOfALibraryAndSaysWhenItCannot)
{
    using Version = const char *(*)();
    {
        // zlib is there wherever Qt is.
        SystemLibrary zlib("compression", QStringLiteral("z"), 1);
        Version version = nullptr;
        // resolve writes the address it finds into the pointer it is given, and complete tells
        // whether every resolve so far found its function.
        zlib.resolve(version, "zlibVersion");
        ASSERT_TRUE(zlib.complete());
        ASSERT_TRUE(version);
        // Only the major version prefix "1." is checked, so any 1.x library passes.
        EXPECT_EQ(QByteArray(version()).left(2), QByteArray("1."));
    }
    {
        SystemLibrary zlib("compression", QStringLiteral("z"), 1);
        // missing starts non-null, so the check below proves that a failed resolve sets the
        // pointer to null rather than leaving it as it was.
        Version version = nullptr, missing = reinterpret_cast<Version>(1);
        zlib.resolve(version, "zlibVersion");
        zlib.resolve(missing, "noSuchFunctionInZlib");
        EXPECT_TRUE(version);
        EXPECT_FALSE(missing);
        // A single failed lookup makes complete false, even though the other lookup succeeded.
        EXPECT_FALSE(zlib.complete()) << "a function is missing";
    }
    {
        // When a library cannot be loaded, every pointer asked of it comes back null and the
        // library never reports complete.
        SystemLibrary absent("absent", QStringLiteral("no-such-library-tide"), 7);
        Version version = reinterpret_cast<Version>(1);
        absent.resolve(version, "zlibVersion");
        EXPECT_FALSE(version);
        EXPECT_FALSE(absent.complete());
    }
}
