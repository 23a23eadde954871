// What every program does with the names it writes to: a new or regular file is replaced whole,
// a link is written through, a FIFO or device is written directly, and anything that cannot be
// written leaves every file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <map>

#include "tests/bmp_builder.h"
#include "tests/png_builder.h"
#include "tests/test_support.h"

namespace quillpix {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::runProgram;
using testing::TempDir;
using Bytes = std::vector<uint8_t>;

const Bytes kOld = {'o', 'l', 'd'};

// A 256-colour palette picture: its palette file is larger than its VKM file.
Bytes manyColourPng(uint32_t side) {
  std::vector<Rgb8> colours;
  for (int i = 0; i < 256; ++i) {
    colours.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  }
  return testing::palettePng(side, side, colours, {},
                             [&](uint32_t x, uint32_t y) { return uint8_t(x * 31 + y * 17); });
}

// Every regular file under `folder` and its bytes.
std::map<std::string, Bytes> snapshot(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[fs::relative(entry.path(), folder).string()] = readBytes(entry.path());
    }
  }
  return files;
}

// A folder that cannot be written to, holding one file. Root may write into any folder whose
// mode forbids it, so for root it is a tmpfs mounted read-only.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder(const fs::path& path, const std::string& file, const Bytes& bytes) : path_(path) {
    fs::create_directory(path);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") == 0;
    testing::writeBytes(path / file, bytes);
    if (mounted_) {
      ready_ = ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    } else {
      ready_ = ::geteuid() != 0 && ::chmod(path.c_str(), 0555) == 0;
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) {
      ::umount(path_.c_str());
    } else {
      ::chmod(path_.c_str(), 0755);
    }
  }
  bool ready() const { return ready_; }

 private:
  fs::path path_;
  bool mounted_ = false;
  bool ready_ = false;
};

// What a name holds before a program writes to it.
enum class Target { kNew, kRegular, kLink, kFifo, kDevice, kFolder, kMissingFolder, kReadOnly };

struct TargetCase {
  const char* name;
  Target target;
};
const TargetCase kTargets[] = {
    {"new", Target::kNew},
    {"regular", Target::kRegular},
    {"link", Target::kLink},
    {"fifo", Target::kFifo},
    {"device", Target::kDevice},
    {"folder", Target::kFolder},
    {"missing folder", Target::kMissingFolder},
    {"read-only folder", Target::kReadOnly},
};

// One kind of output: the program and arguments that write it to `out`, and the error line a
// failed write ends the report with.
struct OutputKind {
  const char* name;
  const char* extension;
  std::function<testing::ProgramResult(const fs::path& dir, const std::string& out)> run;
  std::function<std::string(const std::string& out)> failure;
};

testing::ProgramResult runIn(const fs::path& dir, std::string program,
                             const std::vector<std::string>& arguments) {
  testing::RunOptions options = testing::inDirectory(dir);
  options.program = std::move(program);
  return runProgram(arguments, options);
}

const std::vector<OutputKind>& outputKinds() {
  static const std::vector<OutputKind> kinds = {
      {"vkm", ".vkm",
       [](const fs::path& dir, const std::string& out) {
         return runIn(dir, QUILLPIX_BINARY, {"pic.png", "--output=" + out});
       },
       [](const std::string& out) { return "Error: Can't write file: " + out; }},
      {"saved palette", ".gpl",
       [](const fs::path& dir, const std::string& out) {
         return runIn(dir, QUILLPIX_BINARY, {"pic.png", "--save-palette=" + out});
       },
       [](const std::string& out) { return "Error: Can't write file: " + out; }},
      {"quillpal palette", ".act",
       [](const fs::path& dir, const std::string& out) {
         return runIn(dir, QUILLPAL_BINARY, {"pic.png", "-o", out});
       },
       [](const std::string& out) { return "Error: Can't write file - " + out + "\n"; }},
      {"preview", ".png",
       [](const fs::path& dir, const std::string& out) {
         return runIn(dir, QUILLVIEW_BINARY, {"view.vkm", out});
       },
       [](const std::string& out) { return "Error: Can't write file: " + out + "\n"; }},
  };
  return kinds;
}

// A folder with the inputs every output kind reads.
void writeInputs(const fs::path& dir) {
  testing::writeBytes(dir / "pic.png", manyColourPng(4));
  ASSERT_EQ(runIn(dir, QUILLPIX_BINARY, {"pic.png", "--output=view.vkm"}).status, 0);
}

TEST(OutputTargetTest, EveryOutputIntoEveryKindOfName) {
  for (const OutputKind& kind : outputKinds()) {
    // What the output holds when written to a new name.
    TempDir reference;
    writeInputs(reference.path());
    const std::string plain = std::string("out") + kind.extension;
    ASSERT_EQ(kind.run(reference.path(), plain).status, 0) << kind.name;
    const Bytes expected = readBytes(reference / plain);
    ASSERT_FALSE(expected.empty()) << kind.name;

    for (const TargetCase& c : kTargets) {
      SCOPED_TRACE(std::string(kind.name) + " into " + c.name);
      TempDir dir;
      writeInputs(dir.path());
      std::string out = plain;
      std::optional<ReadOnlyFolder> readOnly;
      int reader = -1;
      switch (c.target) {
        case Target::kNew:
          break;
        case Target::kRegular:
          testing::writeBytes(dir / out, kOld);
          break;
        case Target::kLink:
          fs::create_directory(dir / "real");
          testing::writeBytes(dir / "real" / plain, kOld);
          fs::create_symlink(fs::path("real") / plain, dir / out);
          break;
        case Target::kFifo:
          ASSERT_EQ(::mkfifo((dir / out).c_str(), 0644), 0);
          reader = ::open((dir / out).c_str(), O_RDONLY | O_NONBLOCK);
          ASSERT_GE(reader, 0);
          break;
        case Target::kDevice:
          // A twin of /dev/null; making one needs root.
          if (::mknod((dir / out).c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
            QUILLPIX_SKIP_OUTSIDE_CI("cannot make a device here (it needs root)");
          }
          break;
        case Target::kFolder:
          fs::create_directory(dir / out);
          break;
        case Target::kMissingFolder:
          out = "missing/" + plain;
          break;
        case Target::kReadOnly:
          readOnly.emplace(dir / "locked", plain, kOld);
          if (!readOnly->ready()) QUILLPIX_SKIP_OUTSIDE_CI("cannot make a read-only folder");
          out = "locked/" + plain;
          break;
      }
      const std::map<std::string, Bytes> before = snapshot(dir.path());
      const testing::ProgramResult result = kind.run(dir.path(), out);
      std::map<std::string, Bytes> after = snapshot(dir.path());
      const bool fails = c.target == Target::kFolder || c.target == Target::kMissingFolder ||
                         c.target == Target::kReadOnly;
      if (fails) {
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_TRUE(result.out.ends_with(kind.failure(out))) << result.out;
        EXPECT_EQ(after, before) << "a failed run changed a file";
        continue;
      }
      EXPECT_EQ(result.status, 0) << result.out;
      EXPECT_EQ(result.err, "");
      struct stat info;
      ASSERT_EQ(::lstat((dir / out).c_str(), &info), 0);
      switch (c.target) {
        case Target::kNew:
        case Target::kRegular:
          EXPECT_TRUE(S_ISREG(info.st_mode));
          EXPECT_EQ(readBytes(dir / out), expected);
          break;
        case Target::kLink:
          EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
          EXPECT_EQ(readBytes(dir / "real" / plain), expected);
          after.erase("real/" + plain);
          break;
        case Target::kFifo: {
          EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
          Bytes got(expected.size() + 16);
          const ssize_t length = ::read(reader, got.data(), got.size());
          ::close(reader);
          got.resize(length > 0 ? static_cast<size_t>(length) : 0);
          EXPECT_EQ(got, expected);
          break;
        }
        case Target::kDevice:
          EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
          break;
        default:
          break;
      }
      // Nothing else changed, and no temporary file was left behind.
      after.erase(out);
      std::map<std::string, Bytes> unchanged = before;
      unchanged.erase(out);
      unchanged.erase("real/" + plain);
      if (std::string(kind.name) == "saved palette") after.erase("pic.vkm");
      EXPECT_EQ(after, unchanged);
    }
  }
}

// Limits every file the program writes to `bytes`: a write beyond it fails as on a full disk.
std::function<void()> fileSizeLimit(rlim_t bytes) {
  return [bytes] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
}

// --save-palette and the VKM file are one decision: when either cannot be written, neither
// target changes.
TEST(OutputTargetTest, VkmAndSavedPaletteChangeTogetherOrNotAtAll) {
  struct Case {
    const char* name;
    int picture;                                 // side of the 256-colour picture
    std::function<void(const fs::path&)> setUp;  // makes what the case writes into
    std::vector<std::string> arguments;
    rlim_t sizeLimit;  // 0: none
    const char* failedName;
  };
  const Case cases[] = {
      {"palette into a folder",
       4,
       [](const fs::path& d) { fs::create_directory(d / "p.gpl"); },
       {"pic.png", "--save-palette=p.gpl"},
       0,
       "p.gpl"},
      {"palette into a missing folder",
       4,
       [](const fs::path&) {},
       {"pic.png", "--save-palette=none/p.gpl"},
       0,
       "none/p.gpl"},
      {"palette on a full disk",
       4,
       [](const fs::path&) {},
       {"pic.png", "--save-palette=p.gpl"},
       2048,
       "p.gpl"},
      {"vkm into a folder",
       4,
       [](const fs::path& d) { fs::create_directory(d / "out.vkm"); },
       {"pic.png", "--output=out.vkm", "--save-palette=p.gpl"},
       0,
       "out.vkm"},
      {"vkm on a full disk",
       200,
       [](const fs::path&) {},
       {"pic.png", "--output=out.vkm", "--save-palette=p.hex"},
       8192,
       "out.vkm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testing::writeBytes(dir / "pic.png", manyColourPng(static_cast<uint32_t>(c.picture)));
    c.setUp(dir.path());
    for (const char* name : {"pic.vkm", "out.vkm", "p.gpl", "p.hex"}) {
      if (!fs::exists(dir / name)) testing::writeBytes(dir / name, kOld);
    }
    const std::map<std::string, Bytes> before = snapshot(dir.path());
    testing::RunOptions options = testing::inDirectory(dir.path());
    if (c.sizeLimit > 0) options.beforeExec = fileSizeLimit(c.sizeLimit);
    const testing::ProgramResult result = runProgram(c.arguments, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.ends_with(std::string("Error: Can't write file: ") + c.failedName))
        << result.out;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// The preview quillview names itself never takes the name of a file it did not write: a PNG
// converted and then viewed keeps its source.
TEST(DefaultPreviewTest, NeverReplacesTheSourceOrAnyOtherFile) {
  TempDir dir;
  const Bytes photo = testing::rgbaPng(24, 16, [](uint32_t x, uint32_t y) {
    return testing::Pixel{uint8_t(x * 10), uint8_t(y * 15), uint8_t(x * y)};
  });
  testing::writeBytes(dir / "photo.png", photo);
  ASSERT_EQ(runIn(dir.path(), QUILLPIX_BINARY, {"photo.png", "--colors=16"}).status, 0);

  const testing::ProgramResult first = runIn(dir.path(), QUILLVIEW_BINARY, {"photo.vkm"});
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(first.out.ends_with("Preview written: photo.preview.png\n")) << first.out;
  EXPECT_EQ(readBytes(dir / "photo.png"), photo);
  // Its own preview is replaced by the next one.
  const testing::ProgramResult again = runIn(dir.path(), QUILLVIEW_BINARY, {"photo.vkm"});
  EXPECT_EQ(again.status, 0) << again.out;

  // A file of that name that quillview did not write there is kept.
  for (const Bytes& other : {photo, kOld}) {
    testing::writeBytes(dir / "photo.preview.png", other);
    const testing::ProgramResult refused = runIn(dir.path(), QUILLVIEW_BINARY, {"photo.vkm"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.ends_with(
        "Error: photo.preview.png is not a preview and is kept; name the output, as in "
        "quillview photo.vkm view.png\n"))
        << refused.out;
    EXPECT_EQ(readBytes(dir / "photo.preview.png"), other);
  }
  // A name the user gives may replace a regular file, as always.
  EXPECT_EQ(runIn(dir.path(), QUILLVIEW_BINARY, {"photo.vkm", "photo.preview.png"}).status, 0);
  EXPECT_EQ(readBytes(dir / "photo.png"), photo);
}

TEST(OutputSwitchTest, NamesTheVkmFile) {
  TempDir dir;
  const Bytes idle = manyColourPng(4), run = manyColourPng(6);
  testing::writeBytes(dir / "hero.idle.png", idle);
  testing::writeBytes(dir / "hero.run.png", run);
  fs::create_directory(dir / "out");
  EXPECT_EQ(runIn(dir.path(), QUILLPIX_BINARY, {"hero.idle.png", "--output=out/idle.vkm"}).status,
            0);
  EXPECT_EQ(runIn(dir.path(), QUILLPIX_BINARY, {"hero.run.png", "--output=out/RUN.VKM"}).status, 0);
  // The same file the derived name gets.
  EXPECT_EQ(runIn(dir.path(), QUILLPIX_BINARY, {"hero.idle.png"}).status, 0);
  EXPECT_EQ(readBytes(dir / "out/idle.vkm"), readBytes(dir / "hero.vkm"));
  EXPECT_NE(readBytes(dir / "out/RUN.VKM"), readBytes(dir / "hero.vkm"));

  // A BMP named like a VKM file: the derived name replaces it, as always; --output may not.
  testing::writeBytes(dir / "pic.vkm", testing::BmpBuilder{}.build());
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case refused[] = {
      {{"hero.run.png", "--output=x.png"},
       "Error: --output takes a file name ending in .vkm, as in --output=hero.vkm.\n"},
      {{"hero.run.png", "--output="},
       "Error: --output takes a file name ending in .vkm, as in --output=hero.vkm.\n"},
      {{"hero.run.png", "--output=out/.vkm"},
       "Error: --output takes a file name ending in .vkm, as in --output=hero.vkm.\n"},
      {{"pic.vkm", "--output=pic.vkm"}, "Error: --output=pic.vkm would replace the input file.\n"},
      {{"pic.vkm", "--output=./pic.vkm"},
       "Error: --output=./pic.vkm would replace the input file.\n"},
  };
  const std::map<std::string, Bytes> before = snapshot(dir.path());
  for (const Case& c : refused) {
    const testing::ProgramResult result = runIn(dir.path(), QUILLPIX_BINARY, c.arguments);
    EXPECT_EQ(result.status, 1) << c.arguments.back();
    EXPECT_EQ(result.out, testing::kBanner + c.error);
  }
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(QuillpalOutputTest, NeverReplacesAnInput) {
  TempDir dir;
  const Bytes picture = manyColourPng(4);
  testing::writeBytes(dir / "s2.png", picture);
  testing::writeBytes(dir / "fixed.gpl", {});
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"s2.png", "-o", "s2.png"}, "Error: -o s2.png would replace the input file s2.png.\n"},
      {{"s2.png", "-o", "./s2.png"}, "Error: -o ./s2.png would replace the input file s2.png.\n"},
      {{"--colors=4", "-o", "s2.png", "s2.png"},
       "Error: -o s2.png would replace the input file s2.png.\n"},
      {{"--colors=4", "--palette=fixed.gpl", "-o", "fixed.gpl", "s2.png"},
       "Error: -o fixed.gpl would replace the input file fixed.gpl.\n"},
  };
  for (const Case& c : cases) {
    const testing::ProgramResult result = runIn(dir.path(), QUILLPAL_BINARY, c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.error);
  }
  EXPECT_EQ(readBytes(dir / "s2.png"), picture);
}

TEST(VersionAndHelpTest, EveryProgram) {
  for (const char* program : {QUILLPIX_BINARY, QUILLVIEW_BINARY, QUILLPAL_BINARY}) {
    testing::RunOptions options;
    options.program = program;
    const testing::ProgramResult version = runProgram({"--version"}, options);
    EXPECT_EQ(version.status, 0) << program;
    EXPECT_EQ(version.out, std::string(QUILLPIX_VERSION) + "\n") << program;
    const testing::ProgramResult help = runProgram({"--help"}, options);
    EXPECT_EQ(help.status, 0) << program;
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << program;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << program;
  }
}

}  // namespace
}  // namespace quillpix
