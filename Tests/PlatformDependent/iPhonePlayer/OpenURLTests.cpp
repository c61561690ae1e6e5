/*
 * Checks which URLs pass the filter in front of the opener, and that OpenURL turns a refused one
 * down with false and a single log message.
 */
#include "PlatformDependent/iPhonePlayer/OpenURL.h"

#include <gtest/gtest.h>

#include "Tests/Common/LogCapture.h"

TEST(OpenURLTest, OnlyWebAndMailURLsAreHandedToTheOpener)
{
    struct Case
    {
        const char* url;
        bool openable;
    } cases[] = {
        {"http://example.org/", true},   {"HTTPS://example.org/a?b=c", true}, {"mailto:ann@example.org", true},
        {"file:///etc/passwd", false},   {"javascript:alert(1)", false},      {"--help", false},
        {"http://", false},              {"http://a/\nb", false},             {"", false},
        {"smb://host/share", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableURL(c.url), c.openable) << c.url;

    // Capturing starts after the table loop, so the count covers this one call only.
    LogCapture log;
    EXPECT_FALSE(OpenURL("file:///etc/passwd"));
    EXPECT_EQ(log.Count("Refusing to open a URL"), 1);
}
