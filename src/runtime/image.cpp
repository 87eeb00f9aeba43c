// Image files and image blocks. (Stand-ins until the loader and the block transfers land:
// loads leave the buffer as it is, gets and puts draw nothing.)
#include "runtime/runtime.hpp"

namespace korvanel::runtime {

void Runtime::LoadImageFile(std::string_view, ImageBuffer&, CallSite) {}

void Runtime::GetBlock(std::int16_t, std::int16_t, std::int16_t, std::int16_t, ImageBuffer&, bool,
                       CallSite) {}

void Runtime::PutBlock(std::int16_t, std::int16_t, const ImageBuffer&, std::int16_t, CallSite) {}

}  // namespace korvanel::runtime
