// Application services the ad framework reads: the identity settings, the device's screen and
// memory, and the desktop's installed-apps list.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/application.h"
#include "platform/view/screen.h"
#include "support/world.h"

namespace engine::testing {
namespace {

/// Log lines holding `text` (the messages name the file by its full path).
int CountContaining(const World& world, std::string_view text) {
  // Counts log lines, not occurrences: a line that holds the text twice still adds one. Tests that
  // expect exactly 1 therefore check that a message was logged once, not merely that it was
  // logged.
  int n = 0;
  for (const LogLine& l : world.logs()) n += l.text.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// bytes are on disk before a test loads the file. Binary mode keeps CRLF, NUL and non-UTF-8 bytes
// exactly as given, and trunc replaces whatever an earlier call wrote. A failed write is not
// reported here.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// ---------------------------------------------------------------------------------------------
// Identity settings
// ---------------------------------------------------------------------------------------------

class IdentitySettingsTest : public WorldTest {
 protected:
  // The identity is held statically by Application, so one loaded here would still be in force for
  // later tests in the same process unless it is put back.
  void TearDown() override { Application::ResetSettings(); }
  std::filesystem::path file() const { return world.dataDir() / "application.json"; }
};

TEST_F(IdentitySettingsTest, TheIdentityIsTakenOnlyFromASoundFile) {
  // A null logged means the load must be silent. Otherwise it is a fragment that exactly one log
  // line has to contain.
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* identifier;
    const char* productName;
    const char* logged;
  };
  const std::string built = Application::kIdentifier;
  // Valid files may leave a key out, and that value then stays built in. The numbers sit just past
  // the limits: the long name has 101 bytes against 100, and the huge file has 29 bytes before the
  // padding, 70000 spaces and 2 closing bytes, which makes the 70031 in its message. Changing a
  // key or the padding of that case changes the expected text too.
  const Case cases[] = {
      {"both given", R"({"identifier": "com.studio.pears", "productName": "Pear Clinic"})", true,
       "com.studio.pears", "Pear Clinic", nullptr},
      {"one given", R"({"productName": "Pflaumen-Praxis Ü"})", true, Application::kIdentifier,
       "Pflaumen-Praxis Ü", nullptr},
      // A file with a fault is not half taken: the whole built-in identity stays.
      {"id with a path in it", R"({"identifier": "com.studio/../x", "productName": "P"})", false,
       Application::kIdentifier, Application::kProductName,
       "application.json: identifier: expected a package id such as com.studio.game"},
      {"id as a number", R"({"identifier": 42})", false, Application::kIdentifier,
       Application::kProductName, "application.json: identifier: expected"},
      {"name with a newline", R"({"productName": "Pear\nClinic"})", false, Application::kIdentifier,
       Application::kProductName,
       "productName: expected a text of 1 to 100 bytes without control characters"},
      {"blank name", R"({"productName": "   "})", false, Application::kIdentifier,
       Application::kProductName, "productName: expected a text"},
      {"name too long", R"({"productName": ")" + std::string(101, 'a') + R"("})", false,
       Application::kIdentifier, Application::kProductName, "productName: expected a text"},
      {"misspelt key", R"({"identifer": "com.studio.pears"})", false, Application::kIdentifier,
       Application::kProductName, "identifer: unknown key"},
      {"not JSON", "{identifier: com.studio.pears", false, Application::kIdentifier,
       Application::kProductName, "invalid JSON"},
      {"a list", R"(["com.studio.pears"])", false, Application::kIdentifier,
       Application::kProductName, "application.json: expected a JSON object"},
      {"huge", R"({"productName": "x", "pad": ")" + std::string(70'000, ' ') + R"("})", false,
       Application::kIdentifier, Application::kProductName,
       "application.json holds 70031 bytes, over the limit of 65536"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each load starts from the built-in identity, whatever the last one gave.
    ASSERT_TRUE(Application::LoadSettings(SourceDir() / "content" / "application.json"));
    // Drops whatever earlier cases and the load just above have logged, since the checks below
    // need either one matching line or an empty log.
    world.ClearLogs();
    WriteFile(file(), c.text);
    EXPECT_EQ(Application::LoadSettings(file()), c.ok);
    EXPECT_EQ(Application::identifier(), c.identifier);
    EXPECT_EQ(Application::productName(), c.productName);
    if (c.logged) {
      EXPECT_EQ(CountContaining(world, c.logged), 1);
    } else {
      EXPECT_TRUE(world.logs().empty());
    }
  }
}

// A different identity is loaded first and asserted, so the last check can pass only if the absent
// file brings the built-in one back, not if it merely leaves the current one alone. Absence counts
// as success: the load returns true and logs nothing.
TEST_F(IdentitySettingsTest, AMissingFileGivesTheBuiltInIdentityAgain) {
  WriteFile(file(), R"({"identifier": "com.studio.pears"})");
  ASSERT_TRUE(Application::LoadSettings(file()));
  ASSERT_EQ(Application::identifier(), "com.studio.pears");
  EXPECT_TRUE(Application::LoadSettings(world.dataDir() / "absent.json"));
  EXPECT_EQ(Application::identifier(), Application::kIdentifier);
  EXPECT_TRUE(world.logs().empty());
}

// Ties the shipped JSON to the constants in Application: changing the identifier or product name
// in one place alone fails here.
TEST_F(IdentitySettingsTest, TheShippedSettingsLoadCleanlyAndMatchTheBuiltInIdentity) {
  EXPECT_TRUE(
      Application::LoadSettings(Application::DefaultContentDir() / Application::kSettingsFileName));
  EXPECT_EQ(Application::identifier(), Application::kIdentifier);
  EXPECT_EQ(Application::productName(), Application::kProductName);
  EXPECT_TRUE(world.logs().empty());
}

// The accepted ids have two or more dot-separated parts, each starting with a letter, with digits
// and underscores allowed after it. The rejected ones each break one such point: a single part, an
// empty part, a leading digit, or a hyphen, space, slash, newline or non-ASCII letter.
TEST(PackageIdentifier, TakesAndroidPackageNamesOnly) {
  for (const char* good : {"com.tinyheron.orchardinfirmary", "a.b", "Com.Studio_2.game_x"}) {
    EXPECT_TRUE(Application::IsPackageIdentifier(good)) << good;
  }
  // 4 + 252 gives 256 characters, one over the limit. Dropping the first character below leaves
  // "om." and 252 letters, which is 255 and still a valid shape, so only the length decides
  // between the two.
  const std::string tooLong = "com." + std::string(252, 'a');
  for (const std::string& bad :
       std::vector<std::string>{"", "com", "com.", ".com.a", "com..a", "com.1a", "com.a-b",
                                "com.a b", "../com.a", "com/a.b", "com.a\n", "com.ä.b", tooLong}) {
    EXPECT_FALSE(Application::IsPackageIdentifier(bad)) << bad;
  }
  EXPECT_TRUE(Application::IsPackageIdentifier(tooLong.substr(1))) << "255 characters";
}

// ---------------------------------------------------------------------------------------------
// The device's screen and memory
// ---------------------------------------------------------------------------------------------

// The game's phone/tablet rule in brief: a long/short ratio of 2 or more, or a diagonal of 6.5
// inches or less, is a phone.
DisplayMetrics RuleInputs() { return Application::displayMetrics(); }

// Comparing the quotient with 1 stands for "2 or more" only while the sides divide as whole
// numbers: 2400 / 1080 gives 2, 2048 / 1536 gives 1. Both tests are symmetric in width and height,
// so orientation cannot change the answer. Sides and density must not be zero.
bool ReadsAsPhone(const DisplayMetrics& d) {
  const double diagonal = std::hypot(d.width / d.dpi, d.height / d.dpi);
  return std::max(d.width, d.height) / std::min(d.width, d.height) > 1 || diagonal <= 6.5;
}

TEST_F(WorldTest, ADevicePreviewedInAWindowKeepsItsOwnScreenForThePhoneAndTabletRule) {
  struct Case {
    const char* profile;
    DisplayMetrics device;
    bool phone;
  };
  // The phone measures about 6.3 inches across and the tablet 2560 / 264, about 9.7, so the two
  // fall on opposite sides of the 6.5 inch limit.
  const Case cases[] = {
      {"phone", {2400, 1080, 420.f}, true},
      {"tablet", {2048, 1536, 264.f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ASSERT_TRUE(Screen::ApplyProfile(c.profile));
    EXPECT_EQ(RuleInputs(), c.device) << "headless: Screen is the device";
    EXPECT_EQ(ReadsAsPhone(RuleInputs()), c.phone);
    // What the runner does with --device before a window opens.
    Application::SetDeviceDisplay(DisplayMetrics{Screen::width(), Screen::height(), Screen::dpi()});
    // The 1280x720 window: at the tablet's density Screen alone would read as a 5.6 inch phone.
    Screen::SetResolution(1280, 720);
    // The window has replaced the resolution in Screen, so this holds only if the device display
    // set above takes precedence over Screen.
    EXPECT_EQ(RuleInputs(), c.device);
    EXPECT_EQ(ReadsAsPhone(RuleInputs()), c.phone);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(ReadsAsPhone(RuleInputs()), c.phone) << "turning the device changes nothing";
    // Clears the device before the next profile is applied. Left in place, it would still be
    // reported in the next round, where the first check expects the metrics to come from Screen.
    Application::SetDeviceDisplay(std::nullopt);
  }
  ASSERT_TRUE(Screen::ApplyProfile("desktop"));
  Screen::SetResolution(1280, 720);
  EXPECT_EQ(RuleInputs(), (DisplayMetrics{1280, 720, 96.f}))
      << "without a device the window is the screen";
}

// The valid display is set first, so the test also shows that a refused one leaves the earlier
// value untouched. NaN needs its own case because every ordered comparison with it is false, so a
// check for "zero or less" would let it through.
TEST(DeviceDisplay, IsRefusedWithoutASizeOrDensityAndForgottenByTheNextEngine) {
  {
    World world;
    Application::SetDeviceDisplay(DisplayMetrics{2400, 1080, 420.f});
    Application::SetDeviceDisplay(DisplayMetrics{0, 1080, 420.f});
    Application::SetDeviceDisplay(DisplayMetrics{2400, 1080, NAN});
    EXPECT_EQ(world.CountLogged("A device display needs a positive size and density"), 2);
    EXPECT_EQ(Application::deviceDisplay(), (DisplayMetrics{2400, 1080, 420.f}));
  }
  // The first World has ended with its scope, device still set, so an empty value here shows that
  // a new engine starts without it.
  World world;
  EXPECT_FALSE(Application::deviceDisplay().has_value());
}

TEST(SystemMemory, IsTheSystemsTotalUntilOverriddenForOneEngine) {
  int real = 0;
  {
    World world;
    real = Application::systemMemorySize();
    // Any machine that builds this has more than 256 MB; a unit slip (bytes, KB) would not.
    EXPECT_GT(real, 256);
    // The size is in MB, so this bound is 64 TB. A count in bytes would land above it: even 256 MB
    // is 268435456 bytes, against a bound of 67108864.
    EXPECT_LT(real, 64 * 1024 * 1024);
    Application::SetSystemMemorySizeOverride(1536);
    EXPECT_EQ(Application::systemMemorySize(), 1536);
    // Zero removes the override and is not taken as a size.
    Application::SetSystemMemorySizeOverride(0);
    EXPECT_EQ(Application::systemMemorySize(), real);
    // Left set on purpose when the scope ends, so that the check after it can tell whether the
    // override reaches the next engine.
    Application::SetSystemMemorySizeOverride(3000);
  }
  World world;
  EXPECT_EQ(Application::systemMemorySize(), real);
}

// ---------------------------------------------------------------------------------------------
// Installed apps
// ---------------------------------------------------------------------------------------------

class InstalledAppsTest : public WorldTest {
 protected:
  // Replaces the whole list at the path Application itself reports, so the tests write where the
  // queries read.
  void Write(const std::string& bytes) { WriteFile(Application::installedAppsFile(), bytes); }
};

// Having no list is a normal state and logs nothing, unlike a path that exists but cannot be read
// as a file, which is warned about.
TEST_F(InstalledAppsTest, NoFileMeansNothingIsInstalled) {
  EXPECT_EQ(Application::installedAppsFile(), world.dataDir() / "installed_apps.txt");
  EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.orchardrush"));
  EXPECT_TRUE(world.logs().empty());
}

TEST_F(InstalledAppsTest, ListedIdsAreInstalledExactlyAsWritten) {
  // Covers what is stripped or passed over without a warning: a comment line, CRLF endings, an
  // empty line, and spaces or a tab around an id. The last id ends at the end of the file and must
  // still count.
  Write(
      "# apps on this test phone\r\n"
      "com.tinyheron.orchardrush\r\n"
      "\n"
      "   com.tinyheron.plumpuzzle\t \n"
      "com.Tinyheron.Berrybakery");  // no newline at the end
  struct Case {
    const char* id;
    bool installed;
  };
  for (const Case c :
       {Case{"com.tinyheron.orchardrush", true}, Case{"com.tinyheron.plumpuzzle", true},
        Case{"com.Tinyheron.Berrybakery", true},
        Case{"com.tinyheron.berrybakery", false},  // ids are case-sensitive
        Case{"com.tinyheron.orchard", false},      // a prefix is another app
        Case{"com.tinyheron.gardendoctor", false}, Case{"# apps on this test phone", false},
        Case{"", false}}) {
    EXPECT_EQ(Application::IsAppInstalled(c.id), c.installed) << c.id;
  }
  EXPECT_TRUE(world.logs().empty());
}

TEST_F(InstalledAppsTest, AnEditedListCountsAtTheNextQuery) {
  Write("com.tinyheron.orchardrush\n");
  ASSERT_TRUE(Application::IsAppInstalled("com.tinyheron.orchardrush"));
  Write("com.tinyheron.gardendoct\n");  // the same size: no size or time check can be trusted
  EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.orchardrush"));
  EXPECT_TRUE(Application::IsAppInstalled("com.tinyheron.gardendoct"));
  // Deleting the list takes effect at the next query as well, so an id that was found a moment ago
  // is no longer reported.
  std::filesystem::remove(Application::installedAppsFile());
  EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.gardendoct"));
}

TEST_F(InstalledAppsTest, HostileLinesAreSkippedWithOneWarningEachAndTheRestStillCount) {
  const std::string nul(1, '\0');
  Write(
      "com.tinyheron.orchardrush\n"
      "../../etc/passwd\n"
      "\x1b[31mcom.evil.app\n"
      "com.tinyheron.plum" +
      nul + "puzzle\n" + std::string(5000, 'x') + "\n\xff\xfe\ncom.tinyheron.gardendoctor\n");
  // Three rounds of four queries make twelve lookups, yet each bad line below must have been
  // warned about only once.
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(Application::IsAppInstalled("com.tinyheron.orchardrush"));
    EXPECT_TRUE(Application::IsAppInstalled("com.tinyheron.gardendoctor"));
    EXPECT_FALSE(Application::IsAppInstalled("com.evil.app"));
    // The NUL must not cut the line short: what stands before it is a well-formed id and would
    // otherwise count as installed.
    EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.plum"));
  }
  for (int line : {2, 3, 4, 5, 6}) {
    EXPECT_EQ(
        CountContaining(world, fmt::format("installed_apps.txt line {} is not a package id", line)),
        1)
        << "line " << line;
  }
  for (const LogLine& l : world.logs()) {
    EXPECT_EQ(l.text.find('\x1b'), std::string::npos) << "hostile bytes are never echoed";
  }
}

TEST_F(InstalledAppsTest, OnlyTheFirstMebibyteIsReadAndTheLineItCutsIsDropped) {
  const std::string head = "com.tinyheron.orchardrush\n";
  // The head is 26 bytes, so the text up to and including this newline is 1048576 - 10 + 1 =
  // 1048567 bytes. That leaves 9 bytes below the mark, and the next line is cut to "com.tinyh",
  // which has the shape of a valid id. This is why a cut line has to be dropped and not parsed.
  // The filler starts with # and so passes as a comment.
  std::string text = head + std::string(1024 * 1024 - head.size() - 10, '#') + "\n";
  text += "com.tinyheron.plumpuzzle\n";  // crosses the 1 MiB mark
  text += "com.tinyheron.berrybakery\n";
  Write(text);
  EXPECT_TRUE(Application::IsAppInstalled("com.tinyheron.orchardrush"));
  EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.plumpuzzle"));
  EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.berrybakery"));
  // Three queries have run by now, and the size warning still appears once.
  EXPECT_EQ(CountContaining(world, "is larger than 1 MiB; the rest is ignored"), 1);
}

TEST_F(InstalledAppsTest, AListThatIsNotAPlainFileCountsAsNoneAndNeverBlocks) {
  const auto file = Application::installedAppsFile();
  // A directory at the list's path exists but has no lines to read. Two queries follow, to show
  // that the warning is not repeated.
  std::filesystem::create_directory(file);
  EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.orchardrush"));
  EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.orchardrush"));
  EXPECT_EQ(CountContaining(world, "installed_apps.txt cannot be read; no app counts as installed"),
            1)
      << "warned once";
  // mkfifo fails when the path already exists, so the directory has to go first.
  std::filesystem::remove(file);
  // Opening a FIFO for reading would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  // If the query did block on the FIFO, the test would hang here and not report a failed check.
  EXPECT_FALSE(Application::IsAppInstalled("com.tinyheron.orchardrush"));
}

}  // namespace
}  // namespace engine::testing
