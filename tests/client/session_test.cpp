// The session file: its exact bytes, the round trip, permissions and a save that fails safely.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/service_client.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_dir.h"

namespace velto::client {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::StartsWith;

// The mask drops the file type and the set-id and sticky bits, leaving the nine permission bits to
// compare.
mode_t Mode(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

// No sign-in takes place: the fields are filled in directly, which is all that saving a session
// needs.
std::unique_ptr<Client> SignedIn(std::string domain, std::string user, std::string token) {
  auto client = std::move(*NewClient(domain));
  client->Username = std::move(user);
  client->AuthToken = std::move(token);
  return client;
}

// The folder must be declared before the path, since members are initialised in order and the path
// is made from the folder.
class SessionTest : public ::testing::Test {
 protected:
  static constexpr char kFile[] = "garmin_session.json";
  test_support::TempDir dir_;
  std::string file_ = dir_.File(kFile);
};

TEST_F(SessionTest, SavesFiveLinesWithoutAFinalLineFeedAndLoadsThemBack) {
  ASSERT_TRUE(SignedIn("example.com", "a&b<c>", "Bearer t\"\\")->SaveSession(file_));
  EXPECT_EQ(dir_.Read(kFile),
            "{\n"
            "  \"domain\": \"example.com\",\n"
            "  \"username\": \"a\\u0026b\\u003cc\\u003e\",\n"
            "  \"auth_token\": \"Bearer t\\\"\\\\\"\n"
            "}");
  auto other = std::move(*NewClient("elsewhere.org"));
  ASSERT_TRUE(other->LoadSession(file_));
  EXPECT_EQ(other->Domain, "example.com");  // the file's domain wins
  EXPECT_EQ(other->Username, "a&b<c>");
  EXPECT_EQ(other->AuthToken, "Bearer t\"\\");
}

// An existing file keeps its bits, but its owner can always read it back: a file its owner
// could not read would make every run sign in again.
TEST_F(SessionTest, ANewFileIsForItsOwnerOnlyAndAnExistingOneKeepsItsBitsReadableByItsOwner) {
  // A fixed mask makes the result independent of the caller's environment. With 022, a file
  // created with the usual 0666 would come out as 0644, so finding 0600 shows that the save asks
  // for the narrower mode.
  const mode_t old_mask = ::umask(022);
  ASSERT_TRUE(SignedIn("d", "u", "t")->SaveSession(file_));
  EXPECT_EQ(Mode(file_), 0600u);
  // Each expected mode is the old one with owner read and write added: 0444 | 0600 = 0644, while
  // 0640 already has both and stays.
  const struct {
    mode_t before;
    mode_t after;
  } cases[] = {{0640, 0640}, {0000, 0600}, {0400, 0600}, {0200, 0600}, {0444, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    ASSERT_EQ(::chmod(file_.c_str(), c.before), 0);
    ASSERT_TRUE(SignedIn("d", "u2", "t2")->SaveSession(file_));
    EXPECT_EQ(Mode(file_), c.after);
  }
  ::umask(old_mask);
}

// Root reads a file of mode 0000, so the load runs in a child as an unprivileged user (nobody,
// when the test runs as root): the saved file loads there, where the old bits would not.
TEST_F(SessionTest, AFileItsOwnerCouldNotReadIsSavedSoThatTheNextRunLoadsIt) {
  auto as_owner = [this]() -> std::string {
    constexpr uid_t kNobody = 65534;
    // The order matters: the folder is handed over while the process is still root, and the group
    // is changed before the user, because after setuid the right to change the group is gone.
    if (::geteuid() == 0 && (::chown(dir_.path().c_str(), kNobody, kNobody) != 0 ||
                             ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      return "cannot become an unprivileged user";
    }
    // Written after the switch of user, so the file belongs to the user who later has to read it.
    if (!SignedIn("d", "u", "old")->SaveSession(file_) || ::chmod(file_.c_str(), 0) != 0) {
      return "cannot write the unreadable file";
    }
    // Proves the premise: if this load worked, the process would still be privileged and the rest
    // would show nothing.
    if (SignedIn("d", "", "")->LoadSession(file_)) return "a file of mode 0000 loaded";
    if (auto saved = SignedIn("d", "u", "new")->SaveSession(file_); !saved) {
      return saved.error()->Error();
    }
    auto client = SignedIn("d", "", "");
    if (auto loaded = client->LoadSession(file_); !loaded) return loaded.error()->Error();
    return client->AuthToken == "new" ? "" : "loaded " + client->AuthToken;
  };
  // The statement runs in a child process, so the change of user does not reach the other tests.
  // The child prints its failure text, and the pattern ^$ accepts only an empty one, so a failure
  // shows its reason.
  EXPECT_EXIT(
      {
        const std::string failure = as_owner();
        (void)std::fputs(failure.c_str(), stderr);
        std::exit(failure.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// Two ways to fail are tried: a write that is cut short, and a target that cannot be replaced.
TEST_F(SessionTest, AFailedSaveLeavesTheOldFileWholeAndNoTemporaryBehind) {
  ASSERT_TRUE(SignedIn("d", "u", "old")->SaveSession(file_));
  const std::string before = dir_.Read(kFile);
  {
    // A file-size limit makes the write fail midway, for root too.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ would kill the process at the limit; ignored, it lets the write return an
    // error instead. Only the soft limit is lowered, so it can be raised again afterwards.
    struct rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The 4096-byte token alone is far over the limit of 64 bytes.
    auto saved = SignedIn("d", "u", std::string(4096, 'n'))->SaveSession(file_);
    // Lifted before the result is checked, so that the limit cannot cut off anything the test
    // program itself writes to a file.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    (void)std::signal(SIGXFSZ, old_handler);
    EXPECT_THAT(saved, ErrorTextIs(StartsWith("I/O error: Failed to write session file: ")));
  }
  EXPECT_EQ(dir_.Read(kFile), before);
  // Just the session file may be in the folder, so this count must come before the next step adds
  // a directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);

  // A folder in the file's place cannot be replaced either.
  const std::string folder = dir_.File("taken");
  std::filesystem::create_directory(folder);
  auto onto_folder = SignedIn("d", "u", "new")->SaveSession(folder);
  EXPECT_THAT(onto_folder, ErrorTextIs(StartsWith("I/O error: Failed to write session file: ")));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// The save must reach the file behind the link. Replacing the path itself would turn the link into
// a plain file and leave the real one with the old token.
TEST_F(SessionTest, ALinkedSessionFileStaysALink) {
  const std::string real = dir_.File("real.json");
  ASSERT_TRUE(SignedIn("d", "u", "old")->SaveSession(real));
  std::filesystem::create_symlink(real, file_);
  ASSERT_TRUE(SignedIn("d", "u", "new")->SaveSession(file_));
  EXPECT_TRUE(std::filesystem::is_symlink(file_));
  EXPECT_THAT(dir_.Read("real.json"), ::testing::HasSubstr("\"new\""));
}

// Keys match in any letter case and unknown ones are skipped; an object without keys and a bare
// null both load as empty fields. An array, a second document after the first, a number in place
// of a text and a cut-off object are refused.
TEST_F(SessionTest, LoadingFollowsTheReadingRulesAndFailsWithoutChangingTheClient) {
  const struct {
    const char* text;
    const char* error;  // null: loads, giving the three fields below
    const char* domain = "";
    const char* username = "";
    const char* auth_token = "";
  } cases[] = {
      {R"({"DOMAIN":"x","Username":"y","auth_token":"z","extra":[1,{"a":2}]})", nullptr, "x", "y",
       "z"},
      {"{}", nullptr, "", "", ""},
      {"null", nullptr, "", "", ""},
      {"[]", "I/O error: Failed to unmarshal session: "},
      {R"({"domain":"x"} {})", "I/O error: Failed to unmarshal session: "},
      {R"({"domain":5})", "I/O error: Failed to unmarshal session: "},
      {R"({"domain":"x")", "I/O error: Failed to unmarshal session: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed before it is loaded.
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << c.text;
    // No case expects "before" after a successful load, so a field the load failed to overwrite
    // would show.
    auto client = SignedIn("before", "before", "before");
    auto loaded = client->LoadSession(file_);
    if (c.error == nullptr) {
      ASSERT_THAT(loaded, IsOk());
      EXPECT_EQ(client->Domain, c.domain);
      EXPECT_EQ(client->Username, c.username);
      EXPECT_EQ(client->AuthToken, c.auth_token);
    } else {
      EXPECT_THAT(loaded, ErrorTextIs(StartsWith(c.error)));
      EXPECT_EQ(client->Domain, "before");
    }
  }
  auto client = SignedIn("before", "u", "t");
  ASSERT_TRUE((std::ofstream(file_, std::ios::trunc) << "{}").good());
  ASSERT_TRUE(client->LoadSession(file_));
  EXPECT_EQ(client->Domain, "");  // absent keys empty the fields too

  // A missing file is reported as a read failure that names the open step, unlike the unmarshal
  // errors above.
  auto missing = client->LoadSession(dir_.File("nothing.json"));
  EXPECT_THAT(missing, ErrorTextIs(StartsWith("I/O error: Failed to read session file: open ")));
}

}  // namespace
}  // namespace velto::client
