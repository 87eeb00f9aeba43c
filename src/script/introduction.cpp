// The two introduction pages: why painted images belong in programs, with two of them set
// among the lines, and the word clip set into a sentence.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::PageTwo() {
  PrintAt(5, LeftCol, "BASIC language has very strong tools to load and ", GreyOnBlack);
  PrintAt(6, LeftCol, "display graphic images, yet  Painted Graphics  are", GreyOnBlack);
  // The marks go on the inner spaces of the double spaces around the two words.
  PrintAt(6, 42, "\"", GreyOnBlack);
  PrintAt(6, 59, "\"", GreyOnBlack);
  PrintAt(7, LeftCol, "seldom used.  There are two good reasons.  First,", GreyOnBlack);
  PrintAt(8, LeftCol, "text is quick, easy, and familiar.  It's a plain", GreyOnBlack);
  PrintAt(9, LeftCol, "typed page.  Second, BASIC authors only write about", GreyOnBlack);
  PrintAt(10, LeftCol, "BASIC's native graphics.  Understandable.  But they", GreyOnBlack);
  PrintAt(11, LeftCol, "never hint that handsome and useful painted", GreyOnBlack);
  PrintAt(12, LeftCol, "stuff can be included in your BASIC pages.", GreyOnBlack);
  PutBlock(455, 145, PaintCanBlock, PutPset);
  PrintAt(14, LeftCol, "You do not have to be a professional to understand", GreyOnBlack);
  PrintAt(15, LeftCol, "how to use painted (bit map) graphics in BASIC. All", GreyOnBlack);
  PrintAt(16, LeftCol, "you need is the concept, the simple program steps,", GreyOnBlack);
  PrintAt(17, LeftCol, "and some BSAVEd, painted, clip art to work with.", GreyOnBlack);
  PutBlock(105, 242, OnePtBlock, PutPset);
  PrintAt(19, 20, "This program will furnish what you need.", GreyOnBlack);
  // The next page's clip is read here, before the prompt.
  LoadImageFile("HOVRAT.BAX", WordClipBlock);
  PrintAt(22, LeftCol, "Press any key", RedOnBlack);
}

void Tutorial::PageThree() {
  PrintAt(5, LeftCol, "The red, white, and blue word is a graphic clip.  It was", GreyOnBlack);
  PrintAt(6, LeftCol, "Painted and later converted to a form which BASIC ", GreyOnBlack);
  PrintAt(7, LeftCol, "recognizes as it's own.  It was BSAVEd.  Anything BSAVEd", GreyOnBlack);
  PrintAt(8, LeftCol, "can be BLOADed.   This sounds round about but simply", GreyOnBlack);
  PrintAt(9, LeftCol, "means, Painted images can be used in BASIC.", GreyOnBlack);
  PrintAt(11, LeftCol, "Graphic BLOAD has been in the language for years but", GreyOnBlack);
  PrintAt(12, LeftCol, "don't abandon BASIC thinking it's not modern.  Few new", GreyOnBlack);
  PrintAt(13, LeftCol, "programs exceed the 16 color, high resolution painted", GreyOnBlack);
  PrintAt(14, LeftCol, "graphics BASIC delivers.  And none are easier to use.", GreyOnBlack);
  // The clip goes into the gap of row 16, between the two texts written after it.
  PutBlock(230, 206, WordClipBlock, PutPset);
  PrintAt(16, LeftCol, "The image file,", GreyOnBlack);
  PrintAt(16, 54, "was loaded and ", GreyOnBlack);
  PrintAt(17, LeftCol, "appears as a headline on each pages.  A description and", GreyOnBlack);
  PrintAt(18, LeftCol, "the BASIC language steps to do that, follow.", GreyOnBlack);
  PrintAt(22, LeftCol, "Press any key", RedOnBlack);
}

}  // namespace korvanel::script
