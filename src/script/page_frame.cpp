// The image buffers' start loads and the frame of every framed page.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::StartLoads() {
  LoadImageFile("KORVANEL.BAX", HeadlineBlock);
  LoadImageFile("PNTCAN.BAX", PaintCanBlock);
  LoadImageFile("1PT.BAX", OnePtBlock);
}

void Tutorial::DrawPageFrame() {
  DrawBox(0, 27, 639, 349, Red);
  PutBlock(82, 0, HeadlineBlock, PutPset);
}

}  // namespace korvanel::script
