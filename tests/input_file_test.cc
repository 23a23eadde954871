// Loading the input: every way it can fail, through the program, and large files in two halves.
#include "base/input_file.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/bmp_builder.h"
#include "tests/test_support.h"

namespace quillpix {
namespace {

using testing::BmpBuilder;
using testing::kBanner;
using testing::runProgram;
using testing::settingsLines;
using testing::TempDir;

// Whole-program runs of every way loading can fail.
class LoadFailureTest : public ::testing::Test {
 protected:
  testing::ProgramResult run(const std::string& name) {
    return runProgram({name}, testing::inDirectory(dir_.path()));
  }
  std::string expected(const std::string& rest) {
    return kBanner + settingsLines(false, true) + rest;
  }
  TempDir dir_;
};

TEST_F(LoadFailureTest, MissingFile) {
  const testing::ProgramResult result = run("nothing.bmp");
  EXPECT_EQ(result.out,
            expected("Work file: nothing.bmp Error: Can't opening file -  nothing.bmp\n"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
}

TEST_F(LoadFailureTest, DirectoryAndFifoAreNotFiles) {
  testing::fs::create_directory(dir_ / "folder.bmp");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.bmp").c_str(), 0644), 0);
  testing::writeBytes(dir_ / "pipe.vkm", {'o', 'l', 'd'});
  for (const std::string name : {"folder.bmp", "pipe.bmp"}) {
    const testing::ProgramResult result = run(name);
    EXPECT_EQ(result.out,
              expected("Work file: " + name + " Error: Can't opening file -  " + name + "\n"));
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"folder.bmp", "pipe.bmp", "pipe.vkm"}));
  EXPECT_EQ(testing::readBytes(dir_ / "pipe.vkm"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(LoadFailureTest, BadContents) {
  std::vector<uint8_t> shortHeader = {'B', 'M'};
  shortHeader.resize(53, 0);
  BmpBuilder tiny;  // shorter than the OS/2 core header
  tiny.biSize = 11;
  BmpBuilder between;  // between the core header and the shortest OS/2 2.x one
  between.biSize = 15;
  std::vector<uint8_t> cutCore = {'B', 'M'};
  cutCore.resize(25, 0);
  cutCore[14] = 12;
  BmpBuilder cut;
  cut.infoHeaderSize = 124;
  std::vector<uint8_t> cutFile = cut.build();
  cutFile.resize(137);
  BmpBuilder hugeHeader;
  hugeHeader.biSize = 0xFFFFFFF0u;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string rest;
  };
  auto lengthLine = [](size_t n) {
    std::string line = "(";
    return line.append(std::to_string(n)).append(" bytes)\n");
  };
  const Case cases[] = {
      {"empty.bmp", {}, "Error: Wrong size of file - empty.bmp\n"},
      {"b.bmp", {'B'}, lengthLine(1) + "File analizing... Error: Wrong format of file - b.bmp\n"},
      {"lower.bmp",
       {'b', 'm', 0, 0},
       lengthLine(4) + "File analizing... Error: Wrong format of file - lower.bmp\n"},
      {"short.bmp", shortHeader,
       lengthLine(53) +
           "File analizing... BMP format detected!\nError: Wrong size of file - short.bmp\n"},
      {"tiny.bmp", tiny.build(),
       lengthLine(tiny.build().size()) +
           "File analizing... BMP format detected!\nError: Unsupported BMP header size - 11 "
           "bytes.\n"},
      {"between.bmp", between.build(),
       lengthLine(between.build().size()) +
           "File analizing... BMP format detected!\nError: Unsupported BMP header size - 15 "
           "bytes.\n"},
      {"cutcore.bmp", cutCore,
       lengthLine(25) +
           "File analizing... BMP format detected!\nError: Wrong size of file - cutcore.bmp\n"},
      {"cut.bmp", cutFile,
       lengthLine(137) +
           "File analizing... BMP format detected!\nError: Wrong size of file - cut.bmp\n"},
      {"huge.bmp", hugeHeader.build(),
       lengthLine(hugeHeader.build().size()) +
           "File analizing... BMP format detected!\nError: Wrong size of file - huge.bmp\n"},
  };
  for (const Case& c : cases) {
    testing::writeBytes(dir_ / c.name, c.bytes);
    const testing::ProgramResult result = run(c.name);
    EXPECT_EQ(result.out, expected(std::string("Work file: ") + c.name + " " + c.rest)) << c.name;
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
  }
}

// A file that reads back shorter than its length: files under /sys report 4096 bytes and
// deliver only their text.
TEST_F(LoadFailureTest, ShortRead) {
  const std::string name = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || info.st_size <= 64) {
    QUILLPIX_SKIP_OUTSIDE_CI("no " << name);
  }
  const testing::ProgramResult result = run(name);
  EXPECT_EQ(result.out, expected("Work file: " + name + " (" + std::to_string(info.st_size) +
                                 " bytes)\nError: Can't read file - " + name + "\n"));
  EXPECT_EQ(result.status, 1);
}

// The sanitizers need more address space than the limit leaves.
#ifndef QUILLPIX_SANITIZED
TEST_F(LoadFailureTest, NotEnoughMemory) {
  // A sparse 1 GiB file that the address-space limit leaves no room to load.
  std::vector<uint8_t> start = {'B', 'M'};
  testing::writeBytes(dir_ / "big.bmp", start);
  testing::fs::resize_file(dir_ / "big.bmp", uint64_t{1} << 30);
  testing::RunOptions options = testing::inDirectory(dir_.path());
  options.beforeExec = [] {
    struct rlimit limit = {256u << 20, 256u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  };
  const testing::ProgramResult result = runProgram({"big.bmp"}, options);
  EXPECT_EQ(result.out,
            expected("Work file: big.bmp (1073741824 bytes)\nError: Not enough memory.\n"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
}
#endif  // QUILLPIX_SANITIZED

// A large file is loaded in two halves at once: every byte lands where it belongs, and a file
// that ends before its length is a read failure.
TEST(LoadWholeFileTest, LoadsLargeFilesInTwoHalves) {
  TempDir dir;
  for (size_t length : {size_t{100}, (size_t{16} << 20) - 1, (size_t{17} << 20) + 12345}) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    testing::writeBytes(dir / "big", bytes);
    InputFile file((dir / "big").string());
    ASSERT_TRUE(file.isOpen());
    std::optional<ByteBuffer> buffer = ByteBuffer::reserve(length + 1);
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(loadWholeFile(file, *buffer, length).ok()) << length;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer->data())) << length;
    // Asked for more than the file holds.
    std::optional<ByteBuffer> longer = ByteBuffer::reserve(length + 2);
    const Outcome<LoadError> shorter = loadWholeFile(file, *longer, length + 1);
    ASSERT_FALSE(shorter.ok()) << length;
    EXPECT_EQ(shorter.error().kind, LoadErrorKind::kCannotRead) << length;
  }
}

}  // namespace
}  // namespace quillpix
