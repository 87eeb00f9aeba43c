#include "image/png_io.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/bsave_file.hpp"

namespace korvanel::image {

namespace {

// libpng reports errors by calling back and never returning; the callbacks keep the message
// and jump back to the setjmp of the stage that was running. The stages below hold only
// plain locals, so nothing is skipped by the jump.
bool ignore_checksums = false;  // only ever set by the fuzz target

struct Context {
  std::span<const std::uint8_t> input;
  std::size_t read_at = 0;
  std::vector<std::uint8_t>* output = nullptr;
  char message[160] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<Context*>(png_get_error_ptr(png));
  std::snprintf(context->message, sizeof context->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep into, png_size_t count) {
  auto* context = static_cast<Context*>(png_get_io_ptr(png));
  if (context->input.size() - context->read_at < count) png_error(png, "file cut short");
  std::memcpy(into, context->input.data() + context->read_at, count);
  context->read_at += count;
}

void WriteBytes(png_structp png, png_bytep from, png_size_t count) {
  auto* context = static_cast<Context*>(png_get_io_ptr(png));
  context->output->insert(context->output->end(), from, from + count);
}

void Flush(png_structp) {}

bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  return true;
}

// Every colour type and depth but the palette's becomes 8-bit RGBA: grey expanded,
// transparency chunks turned into alpha, 16-bit samples scaled with rounding (so 0x5555
// reads as 0x55). A palette picture is read as one index a byte, at the start of each row,
// for ExpandPalette.
bool ReadPixels(png_structp png, png_infop info, png_bytepp rows, png_size_t row_bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  const png_byte colour_type = png_get_color_type(png, info);
  const bool palette = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (palette) png_set_packing(png);
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (!palette) {
    if (transparency) png_set_tRNS_to_alpha(png);
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((colour_type & PNG_COLOR_MASK_ALPHA) == 0 && !transparency)
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != (palette ? row_bytes / 4 : row_bytes))
    png_error(png, "unexpected row layout");
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// The indices ReadPixels left at the start of each row become RGBA in place, from the last
// pixel back, so that no index is overwritten before it is read. An index beyond the palette
// is refused, as strict readers do, rather than shown as some colour.
void ExpandPalette(png_structp png, png_infop info, std::vector<png_bytep>& rows,
                   png_uint_32 width) {
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  png_bytep alpha = nullptr;
  int alphas = 0;
  png_get_tRNS(png, info, &alpha, &alphas, nullptr);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    png_bytep row = rows[y];
    for (png_uint_32 x = width; x-- > 0;) {
      const int index = row[x];
      if (index >= count)
        throw Error("not a readable PNG: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                    ") is palette entry " + std::to_string(index) + " of a palette of " +
                    std::to_string(count));
      png_bytep pixel = row + static_cast<std::size_t>(x) * 4;
      pixel[0] = colours[index].red;
      pixel[1] = colours[index].green;
      pixel[2] = colours[index].blue;
      pixel[3] = index < alphas ? alpha[index] : 0xFF;
    }
  }
}

// The zlib level of PngCompression::kQuick.
constexpr int kQuickLevel = 2;

bool Encode(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, int depth,
            png_colorp palette, int colours, png_bytepp rows, PngCompression compression) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  if (compression == PngCompression::kQuick) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kQuickLevel);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

struct ReadStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct WriteStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStruct() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

void IgnorePngChecksumsForFuzzing() {
  ignore_checksums = true;
}

RgbaImage DecodePng(std::span<const std::uint8_t> bytes, int max_width, int max_height) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) throw Error("not a PNG file");
  Context context;
  context.input = bytes;
  ReadStruct read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (read.png == nullptr) throw Error("out of memory");
  read.info = png_create_info_struct(read.png);
  if (read.info == nullptr) throw Error("out of memory");
  png_set_read_fn(read.png, &context, ReadBytes);
  if (ignore_checksums) {
    png_set_crc_action(read.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(read.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  }
  // Ancillary chunks are not needed; a compressed one may not unpack to more than this.
  png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_chunk_malloc_max(read.png, 1 << 20);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  if (!ReadHeader(read.png, read.info, &width, &height))
    throw Error(std::string("not a readable PNG: ") + context.message);
  RefuseLargerThan(width, height, max_width, max_height);

  RgbaImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = image.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  if (!ReadPixels(read.png, read.info, rows.data(), static_cast<png_size_t>(width) * 4))
    throw Error(std::string("not a readable PNG: ") + context.message);
  if (png_get_color_type(read.png, read.info) == PNG_COLOR_TYPE_PALETTE)
    ExpandPalette(read.png, read.info, rows, width);
  return image;
}

std::vector<std::uint8_t> EncodePng(const IndexedRows& picture, PngCompression compression) {
  std::vector<std::uint8_t> bytes;
  // Room for a whole screen's PNG at once: most are under 32 KB.
  bytes.reserve(32 << 10);
  Context context;
  context.output = &bytes;
  WriteStruct write;
  write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (write.png == nullptr) throw Error("out of memory");
  write.info = png_create_info_struct(write.png);
  if (write.info == nullptr) throw Error("out of memory");
  png_set_write_fn(write.png, &context, WriteBytes, Flush);
  std::vector<png_color> colours;
  for (const Rgb& c : picture.palette) colours.push_back({c.r, c.g, c.b});
  // libpng reads the rows through pointers that are not const, and only reads them.
  std::vector<png_bytep> rows;
  for (const std::uint8_t* row : picture.rows) rows.push_back(const_cast<png_bytep>(row));
  if (!Encode(write.png, write.info, static_cast<png_uint_32>(picture.width),
              static_cast<png_uint_32>(rows.size()), picture.bit_depth, colours.data(),
              static_cast<int>(colours.size()), rows.data(), compression))
    throw Error(std::string("cannot encode the PNG: ") + context.message);
  return bytes;
}

std::vector<std::uint8_t> EncodeIndexedPng(int width, int height,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb> palette) {
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = indices.data() + static_cast<std::size_t>(y) * width;
  return EncodePng({width, 8, rows, palette});
}

}  // namespace korvanel::image
