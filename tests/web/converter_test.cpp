// The converter page's answers, natively: a file the page reads only the start of is reported
// as bax info reports the whole file, names of any characters reach the page's script as
// JSON, and Try PUT keeps a PNG's mask and picture in the order they are put and refuses
// what it does not hold. That the bytes are bax's is held in the browser (converter_e2e.py).
#include "front/web/converter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bax/bax_test_support.hpp"
#include "front/web/try_put.hpp"
#include "image/image_block.hpp"

namespace korvanel::front {
namespace {

using bax::testing::RunTool;
using image::testing::MakePng;
using image::testing::ScratchDir;
using image::testing::WriteBytes;

std::vector<std::uint8_t> BlockFile(int width, int height, std::uint8_t colour) {
  return image::SerializeBsave(image::kArraySegment, image::kArrayOffset,
                               image::EncodeBlock(image::Picture(width, height, colour)))
      .value();
}

// The "report" field of an answer, its escapes undone as the page's JSON.parse undoes them.
std::string ReportOf(const std::string& json) {
  const std::string key = "\"report\":\"";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return "";
  std::string text;
  for (std::size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
    if (json[i] == '\\') {
      ++i;
      text += json[i] == 'n' ? '\n' : json[i];
    } else {
      text += json[i];
    }
  }
  return text;
}

TEST(ConverterTest, AFileReadFromItsStartIsReportedAsBaxInfoReportsTheWholeOfIt) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> after;  // the bytes after the block's data
  };
  const std::vector<Case> cases{
      {"nothing after", {}},
      {"the end-of-file mark", {image::kEndOfFileMark}},
      {"two bytes, one of them the mark", {image::kEndOfFileMark, 0}},
      {"far more than the page reads", std::vector<std::uint8_t>(100000, 7)},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> file = BlockFile(40, 9, 5);
    file.insert(file.end(), c.after.begin(), c.after.end());
    WriteBytes(dir / "A.BAX", file);
    const auto info = RunTool({"info", (dir / "A.BAX").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::size_t given =
        std::min(file.size(), image::kBsaveHeaderBytes + image::kBsaveMaxData);
    const PageAnswer answer =
        ReadForPage((dir / "A.BAX").string(), {file.data(), given}, file.size(), PageReading{});
    EXPECT_EQ(ReportOf(answer.json), info.out);
    EXPECT_EQ(answer.files.size(), 1u);
  }
}

TEST(ConverterTest, NamesOfAnyCharactersAreJsonStrings) {
  struct Case {
    std::string text, json;
  };
  const std::vector<Case> cases{
      {"PLAIN.BAX", "\"PLAIN.BAX\""},
      {"say \"hi\".bax", "\"say \\\"hi\\\".bax\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"two\nlines\t", "\"two\\nlines\\u0009\""},
      {std::string("nul\0del\x7f", 8), "\"nul\\u0000del\\u007f\""},
      {"K\xc3\xb6rvan.bax", "\"K\xc3\xb6rvan.bax\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
  // A refusal names the file in the same escapes.
  const std::vector<std::uint8_t> text{'h', 'i'};
  EXPECT_EQ(ReadForPage("a\"b", text, text.size(), {}).json,
            "{\"name\":\"a\\\"b\",\"error\":\"a\\\"b: not a BSAVE file (first byte 0x68, not "
            "0xFD)\"}");
}

TEST(ConverterTest, TryPutKeepsAPngsMaskBeforeItsPictureAndRefusesWhatItDoesNotHold) {
  TryPut put;
  // 2x1: its left pixel not there, its right one red.
  const std::vector<std::uint8_t> png = MakePng(2, 1, 6, 8, {0, 0, 255, 0, 255, 0, 0, 255});
  const std::string added = put.AddPicture("SPRITE.PNG", png, true);
  const std::size_t mask = added.find("\"name\":\"SPRITE-MASK.BAX\"");
  const std::size_t picture = added.find("\"name\":\"SPRITE.BAX\"");
  ASSERT_NE(mask, std::string::npos) << added;
  ASSERT_NE(picture, std::string::npos) << added;
  EXPECT_LT(mask, picture);

  EXPECT_EQ(put.SetColour(16), "{\"error\":\"colour 16 is none of the 16, 0 to 15\"}");
  EXPECT_EQ(put.Compose(std::vector<PagePut>{{99, 0, 0, runtime::PutPset}}),
            "{\"error\":\"no picture 99\"}");
  EXPECT_NE(
      put.AddPicture("NOTES.TXT", std::vector<std::uint8_t>{'h', 'i'}, false).find("\"error\""),
      std::string::npos);
  // The mask with AND, then the picture with OR, over colour 1: its left pixel stays 1.
  put.SetColour(1);
  const std::string composed =
      put.Compose(std::vector<PagePut>{{1, 10, 20, runtime::PutAnd}, {2, 10, 20, runtime::PutOr}});
  EXPECT_NE(composed.find("\"refused\":null"), std::string::npos) << composed;
  const std::vector<std::uint8_t>& rgba = put.rgba();
  const auto at = [&](int x, int y) { return &rgba[(static_cast<std::size_t>(y) * 640 + x) * 4]; };
  EXPECT_EQ(std::vector<std::uint8_t>(at(10, 20), at(10, 20) + 3),
            (std::vector<std::uint8_t>{0x00, 0x00, 0xAA}));  // blue, colour 1
  EXPECT_NE(std::vector<std::uint8_t>(at(11, 20), at(11, 20) + 3),
            (std::vector<std::uint8_t>{0x00, 0x00, 0xAA}));
}

}  // namespace
}  // namespace korvanel::front
