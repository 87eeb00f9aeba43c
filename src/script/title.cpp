// The title page.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::TitlePage() {
  Locate(7, 53);
  PrintText("This is a PRIMER for  ");
  PutBlock(416, 102, HeadlineBlock, PutPset);
  PrintAt(22, LeftCol, "Press any key", RedOnBlack);
}

}  // namespace korvanel::script
