// Driving windows in tests as a person would: clicks, typing and keys sent through the toolkit to
// the controls' widgets, events run, and pictures of what a control shows. Runs on any display the
// toolkit has, the offscreen one included.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

namespace UiTest {
// Shows the form (and makes it the active window) and runs the waiting events.
void ShowForm(TCustomForm* Form);
// Where the form's window shows on the screen, and the window moved there as a user drags it.
TPoint WindowPlace(TCustomForm* Form);
// The size of the form's window's client area as the toolkit has it.
TPoint WindowSize(TCustomForm* Form);
// The first screen's work area.
TRect ScreenWorkArea();
void MoveWindow(TCustomForm* Form, int32_t X, int32_t Y);
// Runs the events waiting now, and deletes what was let go meanwhile.
void ProcessEvents();
// Runs the event loop for Ms milliseconds, so that what waits for a timer happens (a window's
// pending paint).
void Settle(int Ms);
// Runs Fn from the event loop after Ms milliseconds: how a test answers a modal form or box.
void Later(std::function<void()> Fn, int Ms = 0);

// Mouse input at (X, Y) of the control (its centre when X is negative).
void Click(TControl* Control, int32_t X = -1, int32_t Y = -1, TMouseButton Button = mbLeft);
void DoubleClick(TControl* Control, int32_t X = -1, int32_t Y = -1);
void MousePress(TControl* Control, int32_t X, int32_t Y, TMouseButton Button = mbLeft);
void MouseRelease(TControl* Control, int32_t X, int32_t Y, TMouseButton Button = mbLeft);
void MouseMove(TControl* Control, int32_t X, int32_t Y);
// The wheel turned by Notches over the control (at its centre by default), away from the user
// for a positive count; what the control leaves goes on to its parents, as on the screen.
void Wheel(TControl* Control, int Notches, int32_t X = -1, int32_t Y = -1);

// Gives the control the focus, then types Text one character at a time.
void TypeText(TWinControl* Control, const String& Text);
// One key (a key code of the controls' key events) pressed and released on the focused control.
void PressKey(TWinControl* Control, uint16_t Key, TShiftState Shift = {});

// Typing and keys sent to whatever has the focus now (an editor a control opened, a box).
void TypeToFocus(const String& Text);
void PressKeyToFocus(uint16_t Key, TShiftState Shift = {});

// What the person sees: the widget's place in its parent's widget, whether it shows, its text.
TRect WidgetRect(const TControl* Control);
bool WidgetVisible(const TControl* Control);
String WidgetText(const TControl* Control);
bool HasFocus(const TWinControl* Control);

// The texts of a tree's rows as shown, top to bottom, each indented two spaces a level; only the
// rows whose parents are expanded.
std::vector<String> TreeRows(const TControl* Tree);
// A grid's in-place editor: whether it shows, and its text.
bool GridEditorShown(const TControl* Grid);
String GridEditorText(const TControl* Grid);

// The file-open dialog showing now (a modal dialog's Later handler asks): the entries of its
// filter as listed, choosing entry Index (from 0) as a person does in that list, the files it
// lists in its folder for the entry chosen (folders left out, sorted), and closing it unanswered.
// Each fails when no such dialog shows.
std::vector<String> FileDialogFilters();
void ChooseFileDialogFilter(int Index);
std::vector<String> FileDialogFiles();
void CancelFileDialog();

// The pixels of a control as drawn now, 0x00BBGGRR.
struct TSnapshot {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<TColor> Pixels;
  TColor At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};
TSnapshot Snapshot(TControl* Control);
// Draws the control's top left 2048 x 2048 pixels at most, keeping none: a window of the largest
// stored size holds tens of millions, too many to draw for each of a fuzzer's inputs.
void Paint(TControl* Control);

// The control as drawn now, written as a PNG file; false when it cannot be drawn or written.
bool SaveImage(TControl* Control, const String& FileName);
// The colour drawn at (X, Y) of the control, as 0x00BBGGRR.
TColor PixelAt(TControl* Control, int32_t X, int32_t Y);

// Sets the toolkit up so that a window shown and freed leaves nothing behind, for a fuzzer whose
// leak check needs each input to: no pixmap cache for the style, whose key table keeps every key
// it was given (each new widget's palette makes new ones), and image conversion workers that stay
// once made instead of ending after half a minute idle and being made again.
void KeepNothingBetweenWindows();
}  // namespace UiTest
