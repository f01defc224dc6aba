// Components cut out of a text form and put into another: what travels, the names made unique with
// the references inside following them, the place of a copy, and what is refused.
#include <gtest/gtest.h>

#include "designer/ClipText.h"
#include "platform/designer/Designer.h"

namespace {
const char* const Module =
    "object Form1: TForm1\r\n"
    "  Left = 0\r\n"
    "  object Panel1: TPanel\r\n"
    "    Left = 8\r\n"
    "    object Label1: TLabel\r\n"
    "      Left = 4\r\n"
    "      Top = 6\r\n"
    "      FocusControl = Edit1\r\n"
    "    end\r\n"
    "    object Edit1: TEdit\r\n"
    "      Left = 40\r\n"
    "      Top = 4\r\n"
    "    end\r\n"
    "  end\r\n"
    "  object Grid1: TStringGrid\r\n"
    "    Cols = <\r\n"
    "      item\r\n"
    "        Title = 'end'\r\n"
    "      end>\r\n"
    "  end\r\n"
    "end\r\n";

bool TakenIn(const String& Text, const String& Name) {
  return Text.find(" " + Name + ":") != String::npos;
}
}  // namespace

TEST(ClipText, CopiesEachNamedComponentWithWhatItHoldsAtTheOuterLevel) {
  EXPECT_EQ(CopyComponentText(Module, {"label1"}),
            "object Label1: TLabel\n  Left = 4\n  Top = 6\n  FocusControl = Edit1\nend\n");
  String Panel = CopyComponentText(Module, {"Panel1", "Missing"});
  EXPECT_EQ(Panel.substr(0, 22), "object Panel1: TPanel\n");
  EXPECT_NE(Panel.find("  object Edit1: TEdit\n    Left = 40\n"), String::npos);
  // An item's end inside a collection does not end the grid.
  EXPECT_NE(CopyComponentText(Module, {"Grid1"}).find("end>\nend\n"), String::npos);
  EXPECT_EQ(CopyComponentText(Module, {"Form1"}), "");  // the root is no component to copy
}

TEST(ClipText, PastedNamesAreMadeUniqueAndTheReferencesInsideFollow) {
  String Clip = CopyComponentText(Module, {"Label1", "Edit1"});
  auto Taken = [](const String& N) { return TakenIn(Module, N) || SameText(N, "Label2"); };
  TPasted P = PasteComponentText(Module, Clip, "Panel1", Taken, 8);
  EXPECT_EQ(P.Names, (std::vector<String>{"Label3", "Edit2"}));
  // Into the panel, after what it holds, at the panel's depth, the module's line ends kept.
  size_t At = P.Text.find(
      "    object Label3: TLabel\r\n      Left = 12\r\n      Top = 14\r\n"
      "      FocusControl = Edit2\r\n    end\r\n    object Edit2: TEdit\r\n");
  ASSERT_NE(At, String::npos) << P.Text;
  EXPECT_GT(At, P.Text.find("object Edit1: TEdit"));
  EXPECT_LT(At, P.Text.find("object Grid1"));
  // A paste whose names are free keeps them and its place (what was cut goes back as it was).
  TPasted Free = PasteComponentText(Module, "object Memo1: TMemo\n  Left = 3\nend\n", "", Taken, 8);
  EXPECT_EQ(Free.Names, (std::vector<String>{"Memo1"}));
  EXPECT_NE(Free.Text.find("  object Memo1: TMemo\r\n    Left = 3\r\n  end\r\nend\r\n"), String::npos);
}

TEST(ClipText, WhatIsNoTextFormOfComponentsIsRefused) {
  auto Taken = [](const String& N) { return TakenIn(Module, N); };
  const char* Bad[] = {
      "",
      "hello",
      "Caption = 'x'\nobject Label1: TLabel\nend\n",  // text before the first object
      "object Label1: TLabel\n  Left = 4\n",          // no end
      "object Label1: TLabel\n  Left = = 4\nend\n",   // not a property
  };
  for (const char* Clip : Bad) {
    SCOPED_TRACE(Clip);
    EXPECT_THROW(PasteComponentText(Module, Clip, "", Taken, 8), EDesignError);
  }
  EXPECT_THROW(PasteComponentText(Module, "object A1: TLabel\nend\n", "NoPanel", Taken, 8), EDesignError);
  EXPECT_EQ(ClipClasses("object A1: TLabel\n  object B1: TEdit\n  end\nend\nobject C1: TMemo\nend\n"),
            (std::vector<String>{"TLabel", "TMemo"}));
}
