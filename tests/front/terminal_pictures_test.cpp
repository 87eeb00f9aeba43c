// The picture protocols' sequences: kitty's pieces hold the picture whole.
#include <glib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "front/terminal/pictures.hpp"

namespace korvanel::front {
namespace {

TEST(KittyPictureTest, PixelsGoOutCompressedInPiecesAndComeBackWhole) {
  // Noise compresses badly, so the picture needs several pieces.
  std::vector<std::uint8_t> rgb(64 * 48 * 3);
  std::uint32_t seed = 1;
  for (std::uint8_t& byte : rgb)
    byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  const std::string out = KittyPicture(rgb, 64, 48, 20, 9);

  std::string data;
  std::vector<std::string> controls;
  for (std::size_t at = 0; at < out.size();) {
    ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0);
    const std::size_t semicolon = out.find(';', at);
    const std::size_t end = out.find("\x1b\\", at);
    ASSERT_LT(semicolon, end);
    controls.push_back(out.substr(at + 3, semicolon - at - 3));
    EXPECT_LE(end - semicolon - 1, 4096u);
    data += out.substr(semicolon + 1, end - semicolon - 1);
    at = end + 2;
  }
  ASSERT_GE(controls.size(), 3u);
  EXPECT_EQ(controls.front(), "a=T,f=24,o=z,s=64,v=48,c=20,r=9,C=1,q=2,m=1");
  for (std::size_t i = 1; i + 1 < controls.size(); ++i) EXPECT_EQ(controls[i], "m=1");
  EXPECT_EQ(controls.back(), "m=0");

  gsize packed_size = 0;
  guchar* packed = g_base64_decode(data.c_str(), &packed_size);
  std::vector<std::uint8_t> back(rgb.size());
  uLongf back_size = static_cast<uLongf>(back.size());
  EXPECT_EQ(uncompress(back.data(), &back_size, packed, static_cast<uLong>(packed_size)), Z_OK);
  g_free(packed);
  EXPECT_EQ(back_size, rgb.size());
  EXPECT_EQ(back, rgb);

  // A flat screen is small: one piece.
  const std::string flat = KittyPicture(std::vector<std::uint8_t>(640 * 350 * 3), 640, 350, 80, 24);
  EXPECT_LT(flat.size(), 4096u);
  EXPECT_NE(flat.find("m=0;"), std::string::npos);
}

}  // namespace
}  // namespace korvanel::front
