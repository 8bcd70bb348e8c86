/*
 * Runs ListarPuertos against a fake device map and checks both the list it leaves and the fate of
 * the map. The state object belongs to the test and outlives the map, so its counts of closes and
 * live maps can be read after the call, even when the call throws.
 */
#include "FakeDeviceMap.h"
#include "ufrmMain.h"

#include <gtest/gtest.h>

namespace {

struct ListCase {
    const char* name;
    bool exists;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> expected;
};

class ListarPuertosCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListarPuertosCases, GivesThePortNamesInTheMapsOrder) {
    FakeDeviceMapState state;
    state.exists = GetParam().exists;
    state.values = GetParam().values;
    TStringList lista;
    // Must be gone afterwards, also when the key does not exist.
    lista.Add("left over");

    ListarPuertos(lista, FakeMapMaker(state));

    EXPECT_EQ(lista.Items(), GetParam().expected);
    // A map that was not there to open is not to be closed.
    EXPECT_EQ(state.closes, state.exists ? 1 : 0);
    EXPECT_EQ(state.alive, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Map, ListarPuertosCases,
    ::testing::Values(
        ListCase{"TwoValuesKeepTheirOrder", true, {{"\\Device\\Serial7", "COM7"}, {"\\Device\\Serial0", "COM1"}}, {"COM7", "COM1"}},
        ListCase{"NoValues", true, {}, {}},
        ListCase{"NoKey", false, {{"\\Device\\Serial0", "COM1"}}, {}},
        ListCase{"EmptyDataGivesAnEmptyEntry", true, {{"a", "COM1"}, {"b", ""}}, {"COM1", ""}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ListarPuertos, AnUnreadableValueStopsTheWalkAndStillClosesTheMap) {
    FakeDeviceMapState state;
    state.values = {{"dev0", "COM1"}, {"dev1", "COM2"}, {"dev2", "COM3"}};
    // The list first receives the value names, then each is replaced by its data from the last
    // backwards, so failing at dev1 leaves one port and two names.
    state.errors = {{"dev1", "Invalid data type for 'dev1'"}};
    TStringList lista;

    try {
        ListarPuertos(lista, FakeMapMaker(state));
        FAIL() << "the error must leave the list";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'dev1'");
    }

    // Walked from the last: dev2 was replaced, dev0 was never reached.
    EXPECT_EQ(lista.Items(), (std::vector<std::string>{"dev0", "dev1", "COM3"}));
    EXPECT_EQ(state.closes, 1);
    EXPECT_EQ(state.alive, 0);
}

}  // namespace
