/*
 * Checks how one device entry from a JSON reply becomes an AccountDevice. Each case carries the
 * JSON text and either the expected members or the expectation of a BadReplyError, and a single
 * parameterised test handles both outcomes.
 */
#include "cloud/account_devices.h"

#include "cloud/api_errors.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

struct DeviceCase {
    // Used as the test's name suffix, so it must be unique among the cases and contain only
    // letters, digits and underscores.
    const char* name;
    const char* json;
    // When false, the members after it are never compared and serve only as fillers.
    bool readable;
    std::optional<QString> os;
    std::optional<std::string> platform;
    bool current;
};

class AccountDeviceReading : public testing::TestWithParam<DeviceCase> {};

// A device entry is read into a value once, where the reply arrives: an entry without
// its id, name or last-seen time fails the list, the optional members may be absent or of another
// type.
TEST_P(AccountDeviceReading, ReadsTheEntryOrRefusesIt) {
    const DeviceCase& c = GetParam();
    const Json json = Json::parse(c.json);
    if (!c.readable) {
        // The return below matters, because a refused entry yields no device to compare.
        EXPECT_THROW(cloud::AccountDevice::fromJson(json), cloud::BadReplyError);
        return;
    }
    const cloud::AccountDevice device = cloud::AccountDevice::fromJson(json);
    // The id and name are fixed here, so every readable case must use "d1" and "Desk".
    EXPECT_EQ(device.id, "d1");
    EXPECT_EQ(device.name, QStringLiteral("Desk"));
    EXPECT_EQ(device.os, c.os);
    EXPECT_EQ(device.platform, c.platform);
    // An entry without the member reads as false, as NoOptionalMembers expects.
    EXPECT_EQ(device.current, c.current);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountDeviceReading,
    testing::Values(DeviceCase{"Whole",
                               R"({"id":"d1","name":"Desk","os":"Debian 12","platform":"linux",)"
                               R"("current":true,"lastSeenAt":"2026-12-01T10:00:00Z"})",
                               true, QStringLiteral("Debian 12"), "linux", true},
                    DeviceCase{"NoOptionalMembers",
                               R"({"id":"d1","name":"Desk","lastSeenAt":"2026-12-01T10:00:00Z"})",
                               true, std::nullopt, std::nullopt, false},
                    DeviceCase{"NoLastSeen", R"({"id":"d1","name":"Desk"})", false, std::nullopt,
                               std::nullopt, false},
                    DeviceCase{"NoId", R"({"name":"Desk"})", false, std::nullopt, std::nullopt,
                               false},
                    DeviceCase{"NameNotText", R"({"id":"d1","name":7})", false, std::nullopt,
                               std::nullopt, false}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
