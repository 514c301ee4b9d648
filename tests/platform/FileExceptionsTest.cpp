// The exceptions of a named file are made alike: from the name alone, with the system's reason,
// and (for those that may touch an existing file) whether it was kept; never implicitly.
#include "platform/core/Exception.h"

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

using namespace ximage3;

namespace {

template <class E>
std::string MessageFor(const std::string& fileName) {
    if constexpr (std::is_same_v<E, EFOpenError>)
        return "Cannot open file " + fileName;
    else if constexpr (std::is_same_v<E, EFCreateError>)
        return "Cannot create file " + fileName;
    else
        return "Stream write error";
}

template <class E>
class FileExceptionTest : public testing::Test {};
using FileExceptions = testing::Types<EFOpenError, EFCreateError, EWriteError>;
TYPED_TEST_SUITE(FileExceptionTest, FileExceptions);

TYPED_TEST(FileExceptionTest, IsMadeFromTheNameAloneOrWithTheSystemsReason) {
    using E = TypeParam;
    // A name is not silently turned into an exception (a string passed where one is caught).
    static_assert(!std::is_convertible_v<std::string, E>);
    static_assert(!std::is_convertible_v<const char*, E>);

    const std::string name = "my pictures/a.bmp";
    const E alone(name);
    EXPECT_EQ(alone.FileName, name);
    EXPECT_EQ(alone.Cause, "");
    EXPECT_EQ(alone.Message, MessageFor<E>(name));
    EXPECT_STREQ(alone.what(), MessageFor<E>(name).c_str());

    const E fromLiteral("b.bmp");
    EXPECT_EQ(fromLiteral.FileName, "b.bmp");

    const E withCause(name, "Permission denied");
    EXPECT_EQ(withCause.FileName, name);
    EXPECT_EQ(withCause.Cause, "Permission denied");
    EXPECT_EQ(withCause.Message, MessageFor<E>(name));

    if constexpr (requires { alone.ExistingKept; }) {
        EXPECT_FALSE(alone.ExistingKept);
        EXPECT_FALSE(withCause.ExistingKept);
        const E kept(name, "No space left on device", true);
        EXPECT_TRUE(kept.ExistingKept);
        EXPECT_EQ(kept.Cause, "No space left on device");
    }
}

TYPED_TEST(FileExceptionTest, IsCaughtAsTheLibrarysException) {
    try {
        throw TypeParam("c.bmp", "Is a directory");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, MessageFor<TypeParam>("c.bmp"));
        return;
    }
    ADD_FAILURE() << "not caught as Exception";
}

} // namespace
