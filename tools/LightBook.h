// The book that the reports read. A book is mostly journal lines and slips, millions of them, and
// a report needs little of each: the light read walks the stream once, keeps the lines and slips
// as compact rows, and builds real objects only for the rest (the book, its accounts, lists and
// assets), so the reports compute through the model as they do on the whole tree. Each account's
// lines are one summary child that answers the balance operations from the rows. What the light
// read does not know to read exactly as the tree reads it (anything unusual in a line or a slip, a
// reading warning, a reference it cannot follow) makes it give up, and the whole tree is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "tools/KivTool.h"

class TLightBook;

// Facts of one slip of the light read.
struct TLightSlip {
  String ClassName, Name, Summary;
  int32_t SlipNo = 0;
  TDateTime Date;
};

// One journal line of a slip of the light read.
struct TLightSlipLine {
  int64_t Amount;    // the Currency's scaled value
  uint32_t Account;  // the owner, by its index among the light tree's accounts (AccountAt)
  bool Credit;
};

class TReportBook {
 public:
  // Reads FileName lightly when it can, else as TLoadedFile does. KIVTOOL_READ=tree in the
  // environment always loads the whole tree, KIVTOOL_READ=light fails where the light read gives up,
  // and KIVTOOL_READ=text also where a text form cannot be read directly (for comparing them).
  // Balances false: a report that lists the lines alone, whose accounts of a light read need not
  // answer for their lines' amounts.
  explicit TReportBook(const String& FileName, bool Balances = true);
  ~TReportBook();
  TReportBook(const TReportBook&) = delete;
  TReportBook& operator=(const TReportBook&) = delete;

  // The root as an account book; raises when the file holds another kind of tree.
  TAccountBook* Book() const;
  // Whether the light read was made: then slips and lines come from the functions below, and the
  // tree holds no slip that is not also among them.
  bool Light() const { return FLight != nullptr; }
  // The slips of the slip folder in folder order, and each slip's lines in the slip's order.
  size_t SlipCount() const;
  TLightSlip Slip(size_t Index, bool WithSummary = true) const;
  String SlipName(size_t Index) const;
  int32_t SlipNo(size_t Index) const;
  const String& SlipClass(size_t Index) const;
  // The class by its index among SlipClasses, for a report that shows each class's text once.
  size_t SlipClassIndex(size_t Index) const;
  const std::vector<String>& SlipClasses() const;
  TDateTime SlipDate(size_t Index) const;
  String SlipSummary(size_t Index) const;
  // The summary's bytes as the file holds them: Shift-JIS, known to decode.
  std::string_view SlipSummaryBytes(size_t Index) const;
  // What the slip's Sum would be: its debit lines less its credit lines.
  Currency SlipSum(size_t Index) const;
  std::span<const TLightSlipLine> SlipLines(size_t SlipIndex) const;
  // The accounts of the light tree that lines name by index, in the order of their records.
  size_t AccountCount() const;
  TComponent* AccountAt(size_t Index) const;
  // The accounts that some line posts to.
  std::vector<TComponent*> PostedAccounts() const;
  // Whether C stands for an account's journal lines in the light tree (no object of the file).
  static bool IsLineSummary(const TComponent* C);

 private:
  std::unique_ptr<TLoadedFile> FWhole;
  std::unique_ptr<TLightBook> FLight;
};
