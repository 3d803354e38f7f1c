#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frame/file_names.h"
#include "frame/state_reset.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using OperatingSystem = RunTest;

// Sets an environment variable for the life of the object (unsets it for nullopt), then brings back what it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  ~ScopedVariable() { previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST_F(OperatingSystem, AnEnvironmentValueComesBackWithoutItsTrailingBlanks) {
  struct Case {
    std::optional<std::string> value;
    std::string expected;
  };
  const Case cases[] = {
      {R"(C:\T)", R"(C:\T)"},       // a plain value, of 4 characters
      {std::nullopt, ""},           // not set
      {"", ""},                     // set to nothing
      {"    ", ""},                 // set to blanks
      {"/tmp/work  ", "/tmp/work"}, // trailing blanks go
      {"  lead", "  lead"},         // leading blanks stay
      {"\"quoted\"", ""},           // a value that begins with a double quote counts as not set
      {"/a\"b/c", "/a\"b/c"},       // a double quote inside the value does not cut it
  };
  for (const Case& c : cases) {
    const ScopedVariable temp("TEMP", c.value);
    EXPECT_EQ(qvgetenv("TEMP"), c.expected) << c.value.value_or("(unset)");
    EXPECT_EQ(qvgetenv("TEMP   "), c.expected) << "a name with trailing blanks";
  }
}

// A directory's name is never cut to a caller's room, which would name another directory.
TEST_F(OperatingSystem, TheSoftwareDirectoryIsReadOnceInARun) {
  {
    const ScopedVariable unset("QVDIR", std::nullopt);
    EXPECT_EQ(getqvdir(), "");  // no default directory on this system
  }
  const ScopedVariable later("QVDIR", "/opt/qv  ");
  EXPECT_EQ(getqvdir(), "");  // the blank value read first is kept
  reset_all_state();
  EXPECT_EQ(getqvdir(), "/opt/qv");
  const ScopedVariable changed("QVDIR", "/elsewhere");
  EXPECT_EQ(getqvdir(), "/opt/qv");
}

TEST_F(OperatingSystem, ALongEnvironmentValueIsNotCut) {
  const std::string value = std::string(6000, 'd') + "/end";
  const ScopedVariable temp("TEMP", value);
  EXPECT_EQ(qvgetenv("TEMP"), value);
}

TEST_F(OperatingSystem, TheLastOccurrenceOfAPatternIsFound) {
  struct Case {
    std::string text, pattern;
    int position;  // 0: not found
  };
  const Case cases[] = {
      {"a.b.c", ".", 4}, {"abc", ".", 0}, {"", ".", 0},      {"name.cmf", ".", 5},
      {".", ".", 1},     {"aaa", "aa", 2}, {"x.har.bak", "har", 3},
      {"abc", "", 3},    {"", "", 0},      {"a", "ab", 0},  // an empty pattern matches at each character
  };
  for (const Case& c : cases) EXPECT_EQ(qvfplc(c.text, c.pattern), c.position) << c.text << " " << c.pattern;
}

TEST_F(OperatingSystem, OnlyAnObjectThatIsNotADirectoryExists) {
  std::filesystem::create_directory("folder");
  std::ofstream("plain") << "x\n";
  EXPECT_FALSE(qvjobs::qvfileexists("folder"));
  EXPECT_FALSE(qvjobs::qvfileexists("folder   "));
  EXPECT_TRUE(qvjobs::qvfileexists("plain"));
  EXPECT_TRUE(qvjobs::qvfileexists("plain   "));
  EXPECT_FALSE(qvjobs::qvfileexists("missing"));
}

TEST_F(OperatingSystem, MakingADirectoryThatExistsIsNoError) {
  qvmkdir("made   ");
  EXPECT_TRUE(std::filesystem::is_directory("made"));
  std::ofstream("made/kept") << "x\n";
  qvmkdir("made");
  EXPECT_TRUE(std::filesystem::exists("made/kept"));
  // A failure shows only when the directory is used.
  qvmkdir("absent/inner");
  EXPECT_FALSE(std::filesystem::exists("absent"));
}

TEST_F(OperatingSystem, TheCurrentDirectoryIsGivenOnlyWhenItFitsTheRoom) {
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(qvjobs::qvgetcurrentdirectory(here.size()), here);
  EXPECT_EQ(qvjobs::qvgetcurrentdirectory(here.size() - 1), std::nullopt);
}

// Without memory for its name the directory is not obtained, which is told as any other failure to obtain it.
TEST_F(OperatingSystem, WithoutMemoryForItsNameTheCurrentDirectoryIsNotKnown) {
  const std::string here = std::filesystem::current_path().string();
  ASSERT_GT(here.size(), std::string().capacity());  // the name needs memory of its own
  std::optional<std::string> directory = "unset";
  const allocations::Refusal refusal = allocations::refuse_allocation(
      here.size() + 1, [&] { directory = qvjobs::qvgetcurrentdirectory(here.size()); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(directory, std::nullopt);
  EXPECT_EQ(qvjobs::qvgetcurrentdirectory(here.size()), here);
}

}  // namespace
}  // namespace yarv::test
