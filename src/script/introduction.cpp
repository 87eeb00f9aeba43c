// The two introduction pages.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::PageTwo() {
  LoadImageFile("HOVRAT.BAX", WordClipBlock);
  PrintAt(22, LeftCol, "Press any key", RedOnBlack);
}

void Tutorial::PageThree() {
  PutBlock(230, 206, WordClipBlock, PutPset);
  PrintAt(22, LeftCol, "Press any key", RedOnBlack);
}

}  // namespace korvanel::script
