// The designer's menu bar: menus of commands, each with its shortcut shown beside it, greyed when
// it cannot run, ticked when it is a setting that is on. A menu opens below its title on a click
// and closes when a command runs or another click lands elsewhere. The same commands answer their
// shortcuts from wherever the keyboard is.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/BasicControls.h"

struct TShortcut {
  uint16_t Key = 0;
  TShiftState Shift;
  bool Matches(uint16_t K, TShiftState S) const;
  String Text() const;  // "Ctrl+Shift+Z"
};

struct TCommand {
  String Caption = {};
  std::vector<TShortcut> Keys = {};  // the first is the one shown
  std::function<void()> Run = {};
  std::function<bool()> Enabled = {};  // null: always
  std::function<bool()> Checked = {};  // null: not a setting
  bool Separator = false;              // a line before it
};

class TMenuBar : public TPanel {
 public:
  explicit TMenuBar(TComponent* AOwner);
  void Destroy() override;

  // A menu at the end of the bar; Extra (when given) adds commands at its end each time it opens
  // (the recent files).
  void AddMenu(const String& Title, std::vector<TCommand> Commands,
               std::function<std::vector<TCommand>()> Extra = {});
  // Runs the command whose shortcut this is, if it can run; false when no command has it.
  bool Shortcut(uint16_t Key, TShiftState Shift);
  // The command as the person finds it (its caption without the shortcut); null when there is none.
  const TCommand* Find(const String& Menu, const String& Caption) const;

  // As clicked: the menu's title opens it; an entry runs its command and closes the menu.
  void OpenMenu(const String& Title);
  void CloseMenu();
  bool MenuOpen() const { return FDrop != nullptr; }
  // The open menu's entries as shown (caption, shortcut), and a click on one of them.
  const std::vector<TLabel*>& Entries() const { return FEntries; }
  bool Choose(const String& Caption);
  TButton* TitleButton(const String& Title) const;

 protected:
  void Notification(TComponent* C, TOperation Op) override;

 private:
  struct TMenu {
    String Title;
    std::vector<TCommand> Commands;
    std::function<std::vector<TCommand>()> Extra;
    TButton* Button = nullptr;
  };
  void RunCommand(const TCommand& C);
  std::vector<TMenu> FMenus;
  std::vector<TCommand> FShown;  // the open menu's commands, its extra ones included
  TPanel* FDrop = nullptr;
  std::vector<TLabel*> FEntries;
  String FOpen;
};
