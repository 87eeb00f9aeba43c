// The description page and the headline move.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::PageFour() {
  GetBlock(282, 0, 169, 34, SavedAreaBlock);
  PrintAt(19, 52, "Press any key", RedOnBlack);
  WaitKey();
  PutBlock(82, 0, SavedAreaBlock, PutPset);
  PutBlock(380, 245, HeadlineBlock, PutPset);
  PrintAt(22, LeftCol, "Press any key", RedOnBlack);
}

}  // namespace korvanel::script
