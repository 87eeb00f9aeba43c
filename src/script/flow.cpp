// The program flow: the adapter notice, the way into the graphics mode, the page change and
// every key wait of the run.
#include "script/tutorial.hpp"

namespace korvanel::script {

Tutorial::Tutorial(runtime::Runtime& rt) : rt_(rt) {}

void Tutorial::Run() {
  AdapterNotice();
  StartLoads();
  SleepUntilKey(0);
  if (CompareStrings(PollKey(), CharString(27)) == 0) EndProgram();

  SetMode(9);
  SetColour(7);
  LeftCol = 14;
  ClearScreen();
  TitlePage();
  TypeAheadSkip();

  NewPage();
  PageTwo();
  NewPage();
  PageThree();
  NewPage();
  PageFour();
  NewPage();
  PageFive();
  PageSixOpening();
  PageSix();
  NewPage();
  PageSeven();

  WaitKey();
  ClearScreen();
  EndProgram();
}

void Tutorial::AdapterNotice() {
  SetMode(0);
  ClearScreen();
  Locate(7, 22);
  PrintText("An EGA or VGA adapter is required.");
  Locate(10, 21);
  PrintText("       Press ESC to quit ...");
  Locate(11, 21);
  PrintText("    Any Other Key to continue. ");
}

void Tutorial::TypeAheadSkip() {
  // Keys typed while the title page was drawn are passed over up to the first that is not a
  // space; with nothing waiting the step returns at once.
  while (CompareStrings(PollKey(), " ") == 0) {
  }
}

void Tutorial::NewPage() {
  WaitKey();
  ClearScreen();
  DrawPageFrame();
}

void Tutorial::PageSixOpening() {
  WaitKey();
  SetColour(7);
  ClearScreen();
  DrawPageFrame();
}

}  // namespace korvanel::script
