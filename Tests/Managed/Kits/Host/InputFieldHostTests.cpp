// The keyboard text field in the embedded host, behind an input manager
// with the text fixture's font (ASCII only) (Scripts/InputFieldChecks.cs).

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/KitFixtureTest.h"

namespace
{

class InputField : public KitFixtureTest
{
protected:
    // The font definition (2) and the material (4) of the text fixture.
    void StartField(int maxLength, bool secure)
    {
        OpenFixture("text.assets", 4);
        MonoBoolean secureFlag = secure;
        void* arguments[] = {ObjectToMonoObject(Load(2)), ObjectToMonoObject(Load(4)), &maxLength, &secureFlag};
        ASSERT_EQ("", Check("MakeField", arguments));
    }

    void TearDown() override
    {
        EXPECT_EQ("", Check("ReleaseMeshes"));
        KitFixtureTest::TearDown();
    }

    static std::string Check(const char* method, void** arguments = nullptr)
    {
        return Run("InputFieldChecks", method, arguments);
    }
};

TEST_F(InputField, AFocusedFieldAsksForASingleLineKeyboardAndShowsItsCaret)
{
    StartField(0, false);
    EXPECT_EQ("", Check("TheFocusAsksForASingleLineKeyboard"));
}

TEST_F(InputField, TextTheFontLacksReachesTheTextAndTheCommitIntact)
{
    StartField(0, false);
    EXPECT_EQ("", Check("TextTheFontLacksReachesTextAndCommitIntact"));
}

TEST_F(InputField, AMaximumLengthCutsWithoutSplittingAPair)
{
    StartField(5, false);
    EXPECT_EQ("", Check("TheLengthIsCutWithTheOverflowSound"));
}

TEST_F(InputField, ALineBreakEndsASingleLineFieldWithOneCommit)
{
    StartField(0, false);
    EXPECT_EQ("", Check("ALineBreakEndsASingleLineFieldAndCommitsOnce"));
}

TEST_F(InputField, ASecureFieldShowsAMaskAndLogsNoneOfItsText)
{
    LogCapture log;
    StartField(0, true);
    EXPECT_EQ("", Check("ASecureFieldShowsAMask"));
    EXPECT_EQ(0, log.Count("s3cr"));
}

} // namespace
