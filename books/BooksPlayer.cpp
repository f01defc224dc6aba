// kivbooks' own lines on top of the window layer's player.
#include "books/BooksPlayer.h"

#include <cstdio>

#include "books/Books.h"
#include "books/MainForm.h"
#include "platform/ui/ScriptPlayer.h"

namespace {
// Plays a script in kivbooks' windows: PlayKivBooks starts the program, then the player shows the
// main window and opens the book given, if there is one. The one command added here, slip, is
// turned into a click on a journal row and handed to RunCommon; other commands are answered with
// false.
class TBooksPlayer : public TScriptPlayer {
 public:
  explicit TBooksPlayer(const String& Book) : TScriptPlayer("kivbooks"), FBook(Book) {}

 protected:
  bool Begin() override {
    BooksMainForm->Show();
    Application->ProcessMessages();
    return FBook.empty() || BooksMainForm->OpenFile(FBook);
  }

  bool RunCommand(const TScriptLine& L) override {
    if (L.Words[0] != "slip") return false;
    L.Need(1);
    int32_t No = 0;
    if (!TryStrToInt(L.Words[1], No)) throw EScriptError("a slip is its number, not " + L.Words[1]);
    TKivGrid* G = BooksMainForm->JournalGrid;
    for (int32_t I = 0; I < G->RowObjectCount(); ++I)
      if (auto* S = DynCast<TSlip>(G->RowObject(I)); S && S->SlipNo() == No) {
        // The summary's cell, as the person looks for the number and clicks on its row.
        TScriptLine Click = L;
        // Row objects count from 0 while grid rows include the fixed ones: with one fixed row, the
        // object at index 4 is clicked at row 5.
        Click.Words = {"click", "BooksMainForm.JournalGrid", "2", IntToStr(I + G->FixedRows())};
        Click.Text = "click BooksMainForm.JournalGrid 2 " + Click.Words[3];
        RunCommon(Click);
        return true;
      }
    throw EScriptError("the journal shows no slip " + L.Words[1]);
  }

 private:
  String FBook;
};
}  // namespace

int PlayKivBooks(const String& ScriptFile, const String& BookFile) {
  StartKivBooks();
  TBooksPlayer Player(BookFile);
  return Player.Play(ScriptFile);
}
