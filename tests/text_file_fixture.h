// The fixture of the text file tests: a temporary directory, and no DOS
// code left pending before or after a test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/pending_error.h"
#include "io/text_file.h"
#include "test_support.h"

namespace mirvel {

namespace test_support {

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { TakeErrorCode(); }
    void TearDown() override { TakeErrorCode(); }

    std::vector<std::string> ReadLines(const std::string& content, int count)
    {
        std::string path = directory / "source";
        WriteBytes(path, content);
        TextFile file;
        AssignFile(file, PathText(path));
        OpenForReading(file);
        EXPECT_EQ(TakeErrorCode(), 0);
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.emplace_back(ReadLine(file).view());
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0);
        return lines;
    }

    TemporaryDirectory directory;
};

} // namespace test_support

} // namespace mirvel
