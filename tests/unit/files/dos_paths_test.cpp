// The DOS path mapping on its own: 8.3 names, wildcards, aliases, lookup and drive roots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "core/files/dos_paths.h"
#include "tests/support/test_support.h"

namespace {

// Checks how DOS paths map to host files, first as pure string rules for names, wildcards and
// devices, then against a real directory. The string tests loop over tables of cases and touch no
// disk. The rest share the DosTree fixture, which gives each test a new temporary directory mapped
// as drive C and deletes it afterwards. They create host files with touch, then compare aliases,
// host paths or attributes. The current directory is kept in the fixture's drives object, so a
// change_directory call affects the relative lookups that follow it in the same test.
TEST(DosNames, ValidEightDotThreeNames) {
    struct Case {
        char const* name;
        bool valid;
    };
    // The cases sit on both sides of the limits: ABCDEFGH.IJK fills 8 and 3 characters exactly,
    // ABCDEFGHI has nine and A.ABCD a four-letter extension. TRAIL. is no valid 8.3 name, although
    // resolve_dos_path accepts and drops a trailing dot.
    std::vector<Case> const cases = {
        {"README.TXT", true}, {"readme.txt", true}, {"A", true},       {"ABCDEFGH.IJK", true},
        {"ABCDEFGHI", false}, {"A.ABCD", false},    {"A.B.C", false},  {".hidden", false},
        {"A B.TXT", false},   {"A+B", false},       {"TRAIL.", false}, {"caf\xc3\xa9", false},
        {"$~!#%&-@", true},   {"", false},
    };
    for (auto const& c : cases) EXPECT_EQ(is_valid_83(c.name), c.valid) << c.name;
}

TEST(DosNames, WildcardsWorkFieldByField) {
    struct Case {
        char const* pattern;
        char const* name;
        bool match;
    };
    std::vector<Case> const cases = {
        {"*.*", "README.TXT", true}, {"*.*", "NOEXT", true},        {"*", "NOEXT", true},
        {"*", "README.TXT", false},  {"*.TXT", "README.TXT", true}, {"*.txt", "README.TXT", true},
        {"R*.T?T", "README.TXT", true}, {"R?.*", "README.TXT", false}, {"????????.???", "A.B", true},
        {"A*Z.*", "ABC.D", true},    {"README.TXT", "README.TXT", true}, {"README", "README.TXT", false},
        {"*.*", ".", true},          {"*.*", "..", true},          {"X*.*", "..", false},
    };
    for (auto const& c : cases) EXPECT_EQ(dos_pattern_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosNames, DeviceNamesInAnyDirectoryAndWithAnyExtension) {
    struct Case {
        char const* path;
        DosDevice device;
    };
    // The last path component decides, after the drive, a closing colon and the extension are set
    // aside. So C:\DIR\NUL is the device, but in NUL\X the name is only a directory. LPT4 and NULL
    // guard against matching by prefix.
    std::vector<Case> const cases = {
        {"NUL", DosDevice::nul},          {"nul.txt", DosDevice::nul},       {"C:\\DIR\\NUL", DosDevice::nul},
        {"D:nul", DosDevice::nul},        {"LPT1:", DosDevice::printer},     {"prn", DosDevice::printer},
        {"lpt3.dat", DosDevice::printer}, {"LPT4", DosDevice::none},         {"NULL", DosDevice::none},
        {"NUL\\X", DosDevice::none},    {"C:", DosDevice::none},           {"", DosDevice::none},
    };
    for (auto const& c : cases) EXPECT_EQ(dos_device(c.path), c.device) << c.path;
}

class DosTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = make_temp_dir();
        map_drive(drives, 'C', root);
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void touch(std::string const& rel) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + rel).parent_path());
        // The stream is a temporary, closed at the end of the statement, so the one-byte file is
        // complete before a lookup runs.
        std::ofstream(root + "/" + rel) << "x";
    }
    std::string root;
    DosDrives drives;
};

TEST_F(DosTree, AliasesAreUniqueAndNeverTakeARealName) {
    touch("Program Files.txt");
    touch("Program Filters.txt");
    touch("PROGRA~1.TXT");
    touch("data.backup");
    touch("x.tar.gz");
    // A host name that is already valid keeps its place, so PROGRA~1.TXT pushes the two long names
    // to ~2 and ~3. The fixed numbers also need a listing order that does not depend on how the
    // host happens to return its entries.
    auto entries = list_dos_directory(root, false);
    std::map<std::string, std::string> alias;
    for (auto const& e : entries) alias[e.host_name] = e.dos_name;
    EXPECT_EQ(alias["PROGRA~1.TXT"], "PROGRA~1.TXT");
    EXPECT_EQ(alias["Program Files.txt"], "PROGRA~2.TXT");
    EXPECT_EQ(alias["Program Filters.txt"], "PROGRA~3.TXT");
    // DATA would fit, but cutting "backup" to BAC changes the name, so it still gets a number. In
    // x.tar.gz the last dot starts the extension and the earlier one is dropped, giving XTAR.
    EXPECT_EQ(alias["data.backup"], "DATA~1.BAC");
    EXPECT_EQ(alias["x.tar.gz"], "XTAR~1.GZ");
}

TEST_F(DosTree, CaseCollisionsGiveTheSecondNameAnAlias) {
    touch("Data.txt");
    touch("DATA.TXT");
    auto entries = list_dos_directory(root, false);
    // Both files exist only on a case-sensitive host file system; elsewhere the second touch would
    // open the first file again.
    ASSERT_EQ(entries.size(), 2u);
    std::map<std::string, std::string> alias;
    for (auto const& e : entries) alias[e.host_name] = e.dos_name;
    EXPECT_EQ(alias["DATA.TXT"], "DATA.TXT");
    EXPECT_EQ(alias["Data.txt"], "DATA~1.TXT");
}

TEST_F(DosTree, LookupIsCaseInsensitiveAndCreatesNamesAsWritten) {
    touch("Reports/March.csv");
    HostPath found = resolve_dos_path(drives, "c:\\REPORTS\\MARCH.CSV");
    EXPECT_TRUE(found.ok);
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.host, root + "/Reports/March.csv");
    // The existing directory takes its host spelling, Reports, while the missing last part keeps
    // the case and the blank it was given. Forward slashes separate parts as well as backslashes
    // do.
    HostPath fresh = resolve_dos_path(drives, "reports/New File.Txt");
    EXPECT_TRUE(fresh.ok);
    EXPECT_FALSE(fresh.exists);
    EXPECT_EQ(fresh.host, root + "/Reports/New File.Txt");
    EXPECT_EQ(resolve_dos_path(drives, "reports.\\march.csv  ").host, root + "/Reports/March.csv")
        << "trailing dots and blanks do not count";
    HostPath missing_dir = resolve_dos_path(drives, "NOPE\\X");
    EXPECT_FALSE(missing_dir.exists);
    EXPECT_EQ(missing_dir.host, root + "/NOPE/X");
}

TEST_F(DosTree, DotDotStopsAtTheDriveRoot) {
    touch("A/B/f");
    ASSERT_TRUE(change_directory(drives, "A\\B"));
    EXPECT_EQ(dos_current_directory(drives), "C:\\A\\B");
    // From C:\A\B two steps reach the root and the other two stay there, so the result remains
    // below the mapped directory.
    EXPECT_EQ(resolve_dos_path(drives, "..\\..\\..\\..\\etc\\passwd").host, root + "/etc/passwd");
    EXPECT_EQ(resolve_dos_path(drives, "/../../x").host, root + "/x");
    ASSERT_TRUE(change_directory(drives, "..\\..\\.."));
    EXPECT_EQ(dos_current_directory(drives), "C:\\");
}

TEST_F(DosTree, UnmappedDrivesAndBadNamesAreRefused) {
    EXPECT_FALSE(resolve_dos_path(drives, "Q:\\X").ok);
    EXPECT_FALSE(resolve_dos_path(drives, "1:X").ok);
    // The length 3 keeps the zero byte and the B; built from the literal alone, the string would
    // end after A.
    EXPECT_FALSE(resolve_dos_path(drives, std::string("A\0B", 3)).ok);
    EXPECT_FALSE(change_drive(drives, 'Q'));
    EXPECT_FALSE(change_drive(drives, '*'));
    EXPECT_TRUE(change_drive(drives, 'c'));
    EXPECT_FALSE(change_directory(drives, ""));
}

TEST_F(DosTree, AttributesOfHostFiles) {
    touch("plain.txt");
    touch("ro.txt");
    chmod((root + "/ro.txt").c_str(), 0444);
    touch(".dot");
    touch(".dotro");
    chmod((root + "/.dotro").c_str(), 0444);
    std::filesystem::create_directory(root + "/dir");
    std::filesystem::create_directory(root + "/.git");
    std::filesystem::create_symlink(root + "/nowhere", root + "/dangling");
    // Each comparison covers the whole attribute value, so archive must be absent from read-only,
    // hidden and directory entries.
    EXPECT_EQ(dos_attributes(root + "/plain.txt", "plain.txt"), dosattr::archive);
    EXPECT_EQ(dos_attributes(root + "/ro.txt", "ro.txt"), dosattr::readonly);
    EXPECT_EQ(dos_attributes(root + "/.dot", ".dot"), dosattr::hidden);
    EXPECT_EQ(dos_attributes(root + "/.dotro", ".dotro"), dosattr::hidden | dosattr::readonly);
    EXPECT_EQ(dos_attributes(root + "/dir", "dir"), dosattr::directory);
    EXPECT_EQ(dos_attributes(root + "/.git", ".git"), dosattr::directory | dosattr::hidden);
    // The link's target does not exist, so the attributes cannot come from the file it points to;
    // such an entry is reported as system.
    EXPECT_EQ(dos_attributes(root + "/dangling", "dangling"), dosattr::system);
}

}  // namespace
