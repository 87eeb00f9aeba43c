// The further-images page and the closing page.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::PageSix() {
  PutBlock(349, 146, P11Block, PutXor);
  PrintAt(23, LeftCol, "Press any key", RedOnBlack);
}

void Tutorial::PageSeven() { PrintAt(23, LeftCol, "Press any key", RedOnBlack); }

}  // namespace korvanel::script
