#pragma once
// The kit's sprite tests on Mesa over the sprite fixture
// (Fixtures/sprites.json): the atlas (1), the vertex-coloured sprite shader
// (2) and material (3), the four-cell strip (4) and its material (5).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Managed/Kits/Host/KitFixtureTest.h"

const int kSpriteMesaSize = KitMesaTest::kSize;

class SpriteMesaTest : public KitMesaTest
{
protected:
    void SetUp() override
    {
        KitMesaTest::SetUp();
        OpenFixture("sprites.assets", 5);
    }
    void Draw(const char* checks = "SpriteDrawChecks") { KitMesaTest::Draw(checks); }
};

inline void ExpectColourNear(const std::vector<int>& expected, const std::vector<int>& actual, const std::string& what)
{
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(expected[size_t(channel)], actual[size_t(channel)], 2) << what << ", channel " << channel;
}
