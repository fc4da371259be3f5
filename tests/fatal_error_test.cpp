#include <gtest/gtest.h>

#include <string>

#include "io/fatal_stop.h"
#include "io/host_errors.h"
#include "io/pending_error.h"

namespace mirvel {

namespace {

TEST(FatalMessage, HasTheFixedForm)
{
    const struct {
        std::uint16_t code, operation, site;
        const char* expected;
    } cases[] = {
        {2, 0x3D, 0x20, "Runtime error 002 at 003D:0020."},
        {106, 0x0A, 0x11, "Runtime error 106 at 000A:0011."},
        {162, 0x40, 0xABCD, "Runtime error 162 at 0040:ABCD."},
        {5, 0, 0xFFFF, "Runtime error 005 at 0000:FFFF."},
    };
    for (const auto& c : cases) {
        FatalMessage message = FormatFatalMessage(c.code, c.operation, c.site);
        EXPECT_EQ(std::string(message.bytes, static_cast<std::size_t>(message.length)), c.expected);
    }
}

TEST(FatalErrorDeathTest, ExitsWithTheCodeAsStatus)
{
    TakeErrorCode();
    EXPECT_EXIT(
        {
            SetErrorCode(101, OperationWrite);
            CheckIo(0x15);
        },
        ::testing::ExitedWithCode(101), "");
    EXPECT_EXIT(FatalError(3, OperationOpen, 0x12), ::testing::ExitedWithCode(3), "");
}

TEST(ErrorCode, TakeReturnsAndClearsTheFirstCode)
{
    TakeErrorCode();
    EXPECT_FALSE(ErrorPending());
    SetErrorCode(2, OperationOpen);
    SetErrorCode(5, OperationOpen);
    EXPECT_TRUE(ErrorPending());
    EXPECT_EQ(TakeErrorCode(), 2);
    EXPECT_EQ(TakeErrorCode(), 0);
    CheckIo(1); // nothing pending: no stop
}

// Which host error becomes which DOS code is one switch, and the fault and
// run tests check the codes where the program stops. What remains to see
// here is the one choice the switch makes by looking: a name that is not
// there is a missing file when its directory exists, else a missing path.
TEST(HostErrors, AMissingNameIsAMissingFileOnlyWhereItsDirectoryExists)
{
    EXPECT_EQ(CodeForHostError(ENOENT, "/tmp/missing-file"), 2);
    EXPECT_EQ(CodeForHostError(ENOENT, "/no-such-directory-here/file"), 3);
    EXPECT_EQ(CodeForHostError(ENOENT, "bare-name"), 2);
    EXPECT_EQ(CodeForHostError(ENOENT, "/tmp/x/y/z/..//"), 3);
    EXPECT_EQ(CodeForHostError(ENOENT, "/missing-file"), 2);
}

} // namespace

} // namespace mirvel
