// The listing page and its highlight steps.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::PageFive() {
  PrintAt(23, LeftCol, "Press any key", RedOnBlack);
  WaitKey();
  WaitKey();
  WaitKey();
  WaitKey();
  LoadImageFile("p11.bax", P11Block);
}

}  // namespace korvanel::script
