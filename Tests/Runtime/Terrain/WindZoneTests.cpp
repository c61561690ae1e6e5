// Wind zones: their defaults and stored values, and the one global list
// that holds each enabled zone once.

#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

#include <cstring>
#include <vector>

namespace
{

using WindZoneTest = TerrainTest;

// Copies the global list in its own order, so that one comparison checks which zones are listed,
// how often, and in what order.
std::vector<WindZone*> Listed()
{
    std::vector<WindZone*> zones;
    for (ListNode<WindZone>& node : GetWindZoneList())
        zones.push_back(node.GetData());
    return zones;
}

TEST_F(WindZoneTest, ANewZoneHasTheDefaultsAndAReadOneKeepsItsValues)
{
    GameObject& gameObject = MakeGameObject("Wind", "WindZone");
    WindZone& zone = *gameObject.QueryComponent<WindZone>();
    EXPECT_EQ(182, zone.GetClassIDVirtual());
    EXPECT_EQ(0, zone.GetMode());
    EXPECT_EQ(20.0f, zone.GetRadius());
    EXPECT_EQ(1.0f, zone.GetWindMain());
    EXPECT_EQ(1.0f, zone.GetWindTurbulence());
    EXPECT_EQ(0.5f, zone.GetWindPulseMagnitude());
    EXPECT_EQ(0.01f, zone.GetWindPulseFrequency());

    // Behaviour fields, then the six values, as written by hand.
    std::vector<UInt8> bytes = WriteObjectToBytes(zone);
    // The last 24 bytes are the zone's own: a 4-byte mode and five 4-byte floats. Counting back
    // from the end spares the test from knowing how long the behaviour fields before them are.
    const size_t own = bytes.size() - 24;
    const int mode = 2;
    // Each value differs from its default and is exact in binary, so a field left unread fails and
    // EXPECT_EQ needs no tolerance.
    const float values[5] = {7.5f, 0.25f, 3.0f, 0.125f, 0.0625f};
    std::memcpy(bytes.data() + own, &mode, 4);
    std::memcpy(bytes.data() + own + 4, values, 20);
    GameObject& other = MakeGameObject("Read", "WindZone");
    WindZone& read = *other.QueryComponent<WindZone>();
    ReadObjectFromBytes(bytes, read);
    EXPECT_EQ(2, read.GetMode());
    EXPECT_EQ(7.5f, read.GetRadius());
    EXPECT_EQ(0.25f, read.GetWindMain());
    EXPECT_EQ(3.0f, read.GetWindTurbulence());
    EXPECT_EQ(0.125f, read.GetWindPulseMagnitude());
    EXPECT_EQ(0.0625f, read.GetWindPulseFrequency());
}

TEST_F(WindZoneTest, EnabledZonesAreListedOnceAndLeaveWhenDisabledOrDestroyed)
{
    GameObject& first = MakeGameObject("First", "WindZone");
    // Made without the fixture's helper, because this test destroys the object itself before the
    // fixture's clean-up.
    GameObject* second = CreateGameObject("Second", "Transform", "WindZone", nullptr);
    WindZone& a = *first.QueryComponent<WindZone>();
    WindZone& b = *second->QueryComponent<WindZone>();
    EXPECT_EQ((std::vector<WindZone*>{&a, &b}), Listed()) << "enabled on active game objects";
    // Adding a zone that is already listed moves it instead of doubling it: a, b becomes b, a.
    a.AddToManager();
    EXPECT_EQ((std::vector<WindZone*>{&b, &a}), Listed()) << "once, at the end";
    a.SetEnabled(false);
    EXPECT_EQ((std::vector<WindZone*>{&b}), Listed());
    a.SetEnabled(true);
    // Destroyed while still enabled, so the destruction itself has to take the zone off the list.
    DestroyGameObjectHierarchy(*second);
    EXPECT_EQ((std::vector<WindZone*>{&a}), Listed());
}

} // namespace
