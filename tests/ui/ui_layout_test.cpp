// Align layout by our own code: nested panels against the rectangles they must take, and the
// widgets following the controls' pixels.
#include "UiFixture.h"

namespace {

class UiLayout : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Form = new TForm(Application);
    Form->SetClientWidth(400);
    Form->SetClientHeight(300);
  }
  void TearDown() override {
    Form->Destroy();
    UiTestBase::TearDown();
  }
  TPanel* Panel(TWinControl* Parent, const char* Name, TAlign Align, int32_t W, int32_t H) {
    auto* P = new TPanel(Form);
    P->SetName(Name);
    P->SetBevelOuter(bvNone);
    P->SetBounds(0, 0, W, H);
    P->SetParent(Parent);
    P->SetAlign(Align);
    return P;
  }
  TForm* Form = nullptr;
};

TEST_F(UiLayout, NestedAlignedPanelsTakeTheirStripsInOrderOfPrecedence) {
  // Made in an order that differs from the order of precedence.
  TPanel* Client = Panel(Form, "Client", alClient, 10, 10);
  TPanel* Right = Panel(Form, "Right", alRight, 50, 10);
  TPanel* Left = Panel(Form, "Left", alLeft, 100, 10);
  TPanel* Bottom = Panel(Form, "Bottom", alBottom, 10, 40);
  TPanel* Top = Panel(Form, "Top", alTop, 10, 30);
  TPanel* InnerClient = Panel(Client, "InnerClient", alClient, 5, 5);
  TPanel* InnerTop = Panel(Client, "InnerTop", alTop, 5, 20);
  // A border and two bevels take 1 + 2 + 2 pixels off every side of what the panel shares out.
  TPanel* Framed = Panel(InnerClient, "Framed", alClient, 5, 5);
  Framed->SetBorderWidth(1);
  Framed->SetBevelOuter(bvRaised);
  Framed->SetBevelInner(bvLowered);
  Framed->SetBevelWidth(2);
  TPanel* Filling = Panel(Framed, "Filling", alClient, 5, 5);

  const struct {
    TControl* Control;
    TRect Expected;
  } Cases[] = {
      {Top, Rect(0, 0, 400, 30)},           {Bottom, Rect(0, 260, 400, 300)},
      {Left, Rect(0, 30, 100, 260)},        {Right, Rect(350, 30, 400, 260)},
      {Client, Rect(100, 30, 350, 260)},    {InnerTop, Rect(0, 0, 250, 20)},
      {InnerClient, Rect(0, 20, 250, 230)}, {Framed, Rect(0, 0, 250, 210)},
      {Filling, Rect(5, 5, 245, 205)},
  };
  UiTest::ShowForm(Form);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Control->Name());
    EXPECT_EQ(C.Control->BoundsRect(), C.Expected) << RectToStr(C.Control->BoundsRect());
    EXPECT_EQ(UiTest::WidgetRect(C.Control), C.Expected) << RectToStr(UiTest::WidgetRect(C.Control));
  }

  // A new client size lays everything out again; the fixed strips keep their sizes.
  Form->SetClientWidth(500);
  Form->SetClientHeight(200);
  EXPECT_EQ(Right->BoundsRect(), Rect(450, 30, 500, 160));
  EXPECT_EQ(Client->BoundsRect(), Rect(100, 30, 450, 160));
  EXPECT_EQ(InnerClient->BoundsRect(), Rect(0, 20, 350, 130));
  EXPECT_EQ(UiTest::WidgetRect(Filling), Rect(5, 5, 345, 105));
}

TEST_F(UiLayout, StripsOfOneSideFollowTheirPositionsAndHiddenOnesTakeNothing) {
  TPanel* Second = Panel(Form, "Second", alTop, 10, 20);
  TPanel* First = Panel(Form, "First", alTop, 10, 30);
  // Placed above: laid out first although made later.
  First->SetAlign(alNone);
  First->SetTop(-5);
  First->SetAlign(alTop);
  EXPECT_EQ(First->BoundsRect(), Rect(0, 0, 400, 30));
  EXPECT_EQ(Second->BoundsRect(), Rect(0, 30, 400, 50));

  First->Hide();
  EXPECT_EQ(Second->BoundsRect(), Rect(0, 0, 400, 20));
  First->Show();
  EXPECT_EQ(Second->BoundsRect(), Rect(0, 30, 400, 50));

  // A strip that grows pushes the next one down.
  First->SetHeight(45);
  EXPECT_EQ(Second->BoundsRect(), Rect(0, 45, 400, 65));
  // Leaving its parent gives the room back.
  First->SetParent(nullptr);
  EXPECT_EQ(Second->BoundsRect(), Rect(0, 0, 400, 20));
  First->Destroy();
}

TEST_F(UiLayout, AStripTurnedToTheOtherAxisKeepsItsThicknessNotTheParentsExtent) {
  // A splitter starts on the left at the parent's full height; turned to each side it must
  // stand as thick as it was, not stretch over the parent.
  const struct {
    TAlign From, To;
    TRect Expected;
  } Cases[] = {
      {alLeft, alTop, Rect(0, 0, 400, 3)},       {alLeft, alBottom, Rect(0, 297, 400, 300)},
      {alTop, alRight, Rect(397, 0, 400, 300)},  {alLeft, alRight, Rect(397, 0, 400, 300)},
      {alTop, alBottom, Rect(0, 297, 400, 300)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << int(C.From) << " to " << int(C.To));
    auto* Split = new TSplitter(Form);
    Split->SetParent(Form);
    Split->SetAlign(C.From);
    Split->SetAlign(C.To);
    EXPECT_EQ(Split->BoundsRect(), C.Expected) << RectToStr(Split->BoundsRect());
    Split->Destroy();
  }
  // A panel turned the same way; the client control takes what the strip leaves.
  TPanel* Side = Panel(Form, "Side", alLeft, 80, 10);
  TPanel* Client = Panel(Form, "Client", alClient, 10, 10);
  Side->SetAlign(alTop);
  EXPECT_EQ(Side->BoundsRect(), Rect(0, 0, 400, 80));
  EXPECT_EQ(Client->BoundsRect(), Rect(0, 80, 400, 300));
}

TEST_F(UiLayout, AFormsClientSizeBeyondTheBoundIsTakenAtItWithItsFrameAround) {
  // The frame is added to the client size given: at the largest numbers that sum overflowed.
  const int32_t FrameW = Form->Width() - Form->ClientWidth(), FrameH = Form->Height() - Form->ClientHeight();
  ASSERT_GT(FrameH, 0);
  const struct {
    int32_t Given;
    int32_t ClientW, ClientH;  // what is left inside the frame
  } Cases[] = {{INT32_MAX, MaxControlExtent - FrameW, MaxControlExtent - FrameH},
               {MaxControlExtent, MaxControlExtent - FrameW, MaxControlExtent - FrameH},
               {INT32_MIN, 0, 0},
               {-1, 0, 0},
               {120, 120, 120}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Given));
    Form->SetClientWidth(C.Given);
    Form->SetClientHeight(C.Given);
    EXPECT_EQ(Form->ClientWidth(), C.ClientW);
    EXPECT_EQ(Form->ClientHeight(), C.ClientH);
    EXPECT_LE(Form->Height(), MaxControlExtent);
  }
}

TEST_F(UiLayout, APanelsBorderAndBevelsWiderThanAnyControlAreTakenAtTheBound) {
  // Insets of the largest widths added up, a child aligned inside them, the panel painted.
  TPanel* P = Panel(Form, "Wide", alClient, 0, 0);
  TPanel* Inner = Panel(P, "Inner", alClient, 0, 0);
  P->SetBevelOuter(bvRaised);
  P->SetBevelInner(bvLowered);
  P->SetBorderStyle(bsSingle);
  const struct {
    int32_t Given, Border, Bevel;
  } Cases[] = {{INT32_MAX, MaxControlExtent, MaxControlExtent},
               {40000, MaxControlExtent, MaxControlExtent},
               {3, 3, 3},
               {INT32_MIN, 0, 1}};
  UiTest::ShowForm(Form);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Given);
    P->SetBorderWidth(C.Given);
    P->SetBevelWidth(C.Given);
    EXPECT_EQ(P->BorderWidth(), C.Border);
    EXPECT_EQ(P->BevelWidth(), C.Bevel);
    Form->Realign();
    EXPECT_GE(Inner->Width(), 0);
    UiTest::Snapshot(P);
  }
}

TEST_F(UiLayout, AControlIsNeverPutInsideItself) {
  TPanel* Outer = Panel(Form, "Outer", alNone, 100, 100);
  TPanel* Inner = Panel(Outer, "Inner", alNone, 10, 10);
  EXPECT_THROW(Outer->SetParent(Inner), EInvalidOperation);
  EXPECT_THROW(Outer->SetParent(Outer), EInvalidOperation);
  EXPECT_EQ(Outer->Parent(), Form);
  EXPECT_EQ(Inner->Parent(), Outer);
}

}  // namespace

namespace {

TEST_F(UiLayout, AControlThatDragsByItselfDropsOnAControlThatAccepts) {
  TPanel* Source = Panel(Form, "Source", alNone, 80, 80);
  TPanel* Target = Panel(Form, "Target", alNone, 80, 80);
  Target->SetLeft(200);
  Source->SetDragMode(dmAutomatic);
  std::vector<std::string> Log;
  Target->OnDragOver = [&](TObject*, TObject* From, int32_t, int32_t, TDragState State, bool& Accept) {
    Accept = From == Source;
    if (State == dsDragEnter) Log.push_back("enter");
  };
  Target->OnDragDrop = [&](TObject*, TObject* From, int32_t X, int32_t) {
    Log.push_back(std::string("drop from ") + static_cast<TComponent*>(From)->Name() + " at " +
                  std::to_string(X));
  };
  Source->OnEndDrag = [&](TObject*, TObject* Onto, int32_t, int32_t) {
    Log.push_back(Onto ? "ended on " + static_cast<TComponent*>(Onto)->Name() : "ended on nothing");
  };
  int Clicks = 0;
  Source->OnClick = [&](TObject*) { ++Clicks; };
  UiTest::ShowForm(Form);
  // Over the target, 210 pixels to the right of the source's left edge.
  UiTest::MousePress(Source, 10, 10);
  UiTest::MouseMove(Source, 20, 10);
  UiTest::MouseMove(Source, 210, 10);
  UiTest::MouseRelease(Source, 210, 10);
  EXPECT_EQ(Log, (std::vector<std::string>{"enter", "drop from Source at 10", "ended on Target"}));
  EXPECT_EQ(Clicks, 0);  // a drag is no click
  EXPECT_FALSE(Source->Dragging());
  // A press and release without moving is a click, not a drag.
  UiTest::Click(Source);
  EXPECT_EQ(Clicks, 1);
}

// A splitter sizes the control beside it as it is dragged: toward the control shrinks it, away
// grows it, on every side; neither the control nor what is left of the parent goes under MinSize.
TEST_F(UiLayout, ASplitterSizesItsControlTheWayItIsDraggedAndKeepsTheRestAtMinSize) {
  struct TCase {
    TAlign Side;
    int32_t DX, DY;  // a drag that grows the control by 50
  };
  const TCase Cases[] = {{alLeft, 50, 0}, {alRight, -50, 0}, {alTop, 0, 50}, {alBottom, 0, -50}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "align " << int(C.Side));
    TearDown();
    SetUp();
    const bool Vertical = C.Side == alLeft || C.Side == alRight;  // a bar standing upright
    TPanel* Sized = Panel(Form, "Sized", C.Side, 100, 100);
    auto* Split = new TSplitter(Form);
    Split->SetParent(Form);
    Split->SetAlign(C.Side);
    if (Vertical)
      Split->SetWidth(3);
    else
      Split->SetHeight(3);
    // Placed beyond the sized panel, so that the layout puts it just inside it.
    if (C.Side == alLeft) Split->SetLeft(200);
    if (C.Side == alTop) Split->SetTop(200);
    if (C.Side == alRight) Split->SetLeft(0);
    if (C.Side == alBottom) Split->SetTop(0);
    TPanel* Rest = Panel(Form, "Rest", alClient, 10, 10);
    UiTest::ShowForm(Form);
    auto Size = [&](TControl* P) { return Vertical ? P->Width() : P->Height(); };
    ASSERT_EQ(Size(Sized), 100);
    auto Drag = [&](int32_t DX, int32_t DY) {
      const int32_t X = Split->Width() / 2, Y = Split->Height() / 2;
      UiTest::MousePress(Split, X, Y);
      UiTest::MouseMove(Split, X + DX, Y + DY);
      UiTest::MouseRelease(Split, X + DX, Y + DY);
    };
    Drag(C.DX, C.DY);
    EXPECT_EQ(Size(Sized), 150);
    Drag(-C.DX, -C.DY);
    EXPECT_EQ(Size(Sized), 100);
    // Far away from the control: the rest keeps MinSize.
    Drag(C.DX * 20, C.DY * 20);
    EXPECT_EQ(Size(Rest), Split->MinSize());
    const int32_t Whole = Vertical ? Form->ClientWidth() : Form->ClientHeight();
    EXPECT_EQ(Size(Sized), Whole - Size(Split) - Split->MinSize());
    // Far toward it: the control keeps MinSize.
    Drag(-C.DX * 20, -C.DY * 20);
    EXPECT_EQ(Size(Sized), Split->MinSize());
  }
}

}  // namespace
